#include <memory>

#include <gtest/gtest.h>

#ifdef ZARN_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include "tests/common/PromptRecorder.h"
#include "tests/common/TestEnvironment.h"

namespace {

// A fresh prompt recorder around every test, so a test queues the answers it
// expects and an unexpected question fails it.
class PromptListener final : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        m_scope = std::make_unique<zarn::test::ScopedPromptRecorder>();
    }
    void OnTestEnd(const testing::TestInfo&) override { m_scope.reset(); }

private:
    std::unique_ptr<zarn::test::ScopedPromptRecorder> m_scope;
};

} // namespace

int main(int argc, char** argv)
{
    zarn::test::prepareEnvironment();
    testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new PromptListener);
    return RUN_ALL_TESTS();
}
