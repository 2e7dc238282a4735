#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace zarn {

class PredictiveTextClass;

// Offers a stored text while the user types into a text control: after every
// change of the control's text its first 255 characters go to Predict, and
// the answer becomes the suggestion (announced by suggestionChanged, e.g. to
// select it in a list of the texts). acceptSuggestion types it: the whole
// text becomes the suggestion and the cursor goes to its end.
class PredictiveTextControl : public QObject {
    Q_OBJECT

public:
    // control: a QLineEdit, QPlainTextEdit or QTextEdit. Neither it nor the
    // predictor is owned; the predictor must outlive this object.
    PredictiveTextControl(QWidget* control, const PredictiveTextClass& predictor, QObject* parent = nullptr);
    ~PredictiveTextControl() override;

    const QString& suggestion() const { return m_suggestion; }
    // Asks again, e.g. after the texts were loaded again.
    void refresh();
    // False (and the text unchanged) when there is no suggestion.
    bool acceptSuggestion();

Q_SIGNALS:
    void suggestionChanged(const QString& suggestion);

private:
    QString controlText() const;

    QPointer<QWidget> m_control;
    const PredictiveTextClass& m_predictor;
    QString m_suggestion;
};

} // namespace zarn
