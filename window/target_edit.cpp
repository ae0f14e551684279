#include "target_edit.h"

#include "ansi_code.h"

#include <QKeyEvent>
#include <QValidator>

#include <algorithm>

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
        QString kept;
        int keptPosition = position;
        for (qsizetype i = 0; i < input.size();) {
            const bool pair = input.at(i).isHighSurrogate() && i + 1 < input.size() && input.at(i + 1).isLowSurrogate();
            const qsizetype length = pair ? 2 : 1;
            const char32_t code = pair ? QChar::surrogateToUcs4(input.at(i), input.at(i + 1)) : input.at(i).unicode();
            if (!TargetEdit::showsNothing(code))
                kept += QStringView(input).sliced(i, length);
            else if (position > i)
                keptPosition -= static_cast<int>(std::min<qsizetype>(length, position - i));
            i += length;
        }
        input = kept;
        position = keptPosition;
        return Acceptable;
    }
};

} // namespace

TargetEdit::TargetEdit(const QString &text, QWidget *parent)
    : QLineEdit(text, parent)
{
    setValidator(new VisibleTextValidator(this));
}

bool TargetEdit::showsNothing(char32_t character)
{
    switch (QChar::category(character)) {
    case QChar::Other_Control: // line breaks, tabs
    case QChar::Other_Format:  // direction marks, zero-width spaces and joiners, the byte-order mark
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
        const qsizetype length
            = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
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
