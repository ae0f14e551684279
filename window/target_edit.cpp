#include "target_edit.h"

#include "ansi_code.h"

#include <QKeyEvent>
#include <QValidator>

namespace {

// Takes out of every edit, typed, pasted, dropped or committed by the input
// method, the characters that show nothing, so that what the box shows is
// what Prepare reads.
class VisibleTextValidator final : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &position) const override
    {
        for (qsizetype i = input.size() - 1; i >= 0; --i) {
            if (TargetEdit::showsNothing(input.at(i))) {
                input.remove(i, 1);
                if (position > i)
                    --position;
            }
        }
        return Acceptable;
    }
};

} // namespace

TargetEdit::TargetEdit(const QString &text, QWidget *parent)
    : QLineEdit(text, parent)
{
    setValidator(new VisibleTextValidator(this));
}

bool TargetEdit::showsNothing(QChar character)
{
    switch (character.category()) {
    case QChar::Other_Control: // line breaks, tabs
    case QChar::Other_Format: // direction marks, zero-width spaces and joiners, the byte-order mark
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

bool TargetEdit::isAccepted(QStringView character)
{
    // Control characters (Backspace, Delete, the clipboard shortcuts) are no typing.
    if (character.size() == 1 && character.front().category() == QChar::Other_Control)
        return true;
    // Double-byte codes are negative and so pass along with the control range.
    const std::int16_t code = ansiCharCode(character);
    return code < 32 || (code >= '0' && code <= '9');
}

QString TargetEdit::kept(const QString &text)
{
    QString result;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                                     ? 2
                                     : 1;
        const QStringView character = QStringView(text).sliced(i, length);
        if (isAccepted(character))
            result += character;
        i += length;
    }
    return result;
}

void TargetEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    const QString accepted = kept(typed);
    if (accepted.size() == typed.size()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    emit characterRefused();
    if (!accepted.isEmpty())
        insert(accepted);
    event->accept();
}

void TargetEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const QString committed = event->commitString();
    const QString accepted = kept(committed);
    if (accepted.size() == committed.size()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    emit characterRefused();
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(accepted, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
}
