#pragma once

#include <QVBoxLayout>

#include "framework/windows/AppWindowManager.h"

namespace zarn::test {

// A tab of the time and billing window on a window of its own, opened as that
// window opens it: its list belongs to the window and has loaded.
template <class Tab>
struct MatterTabWindow {
    MatterTabWindow(ThreadContext& ctx, int32_t jobCode) : window(QStringLiteral("EditMatterTimeAndBilling"), ctx)
    {
        tab = new Tab(window, jobCode, &window);
        (new QVBoxLayout(&window))->addWidget(tab);
        window.Init();
        window.resize(1000, 500);
        window.show();
        window.windowOpened();
        tab->list().finishLoading();
    }
    ~MatterTabWindow() { window.Kill(); }

    AppWindowManager window;
    Tab* tab = nullptr;
};

} // namespace zarn::test
