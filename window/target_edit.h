#pragma once

#include <QLineEdit>

// The target-seconds box. Of the characters typed into it, by keys or through
// the input method, only digits, control characters and the double-byte
// characters of the Japanese code page are kept; each refusal is signalled so
// the window can beep. Pasted text is not filtered by that rule. Characters
// that show nothing (controls, format characters such as direction marks,
// line and paragraph separators) never enter the box by any edit of the host's.
class TargetEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TargetEdit(const QString &text, QWidget *parent = nullptr);

    static bool isAccepted(QStringView character);
    static bool showsNothing(char32_t character);

signals:
    void characterRefused();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    // Returns the characters of text that are kept, or text itself when all are.
    static QString kept(const QString &text);
};
