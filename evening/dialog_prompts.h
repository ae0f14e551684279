#pragma once

#include "evening_prompts.h"

#include <QPointer>
#include <QWidget>

// The evening's questions and notes as dialogs over the host's window.
class DialogPrompts final : public EveningPrompts
{
public:
    explicit DialogPrompts(QWidget *parent)
        : m_parent(parent)
    {
    }

    bool ask(const QString &question) override;
    void tell(const QString &message) override;
    QString saveFileName(const QString &suggested) override;

private:
    QPointer<QWidget> m_parent;
};
