#pragma once

#include <QString>

// What the evening asks and tells the host; dialogs in the program, a script
// in the tests.
class EveningPrompts
{
public:
    virtual ~EveningPrompts() = default;
    // Yes or no.
    virtual bool ask(const QString &question) = 0;
    virtual void tell(const QString &message) = 0;
    // Where to save a file, offering a name; empty when the host cancels.
    virtual QString saveFileName(const QString &suggested) = 0;
};
