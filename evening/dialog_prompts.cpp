/*
 * Puts the evening's questions, warnings and choice of file to the host as Qt dialogs, each of
 * which holds its caller until the host has answered.
 */
#include "dialog_prompts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>

bool DialogPrompts::ask(const QString &question)
{
    // Anything but Yes counts as no, including closing the box.
    return QMessageBox::question(m_parent, QApplication::applicationDisplayName(), question) == QMessageBox::Yes;
}

void DialogPrompts::tell(const QString &message)
{
    QMessageBox::warning(m_parent, QApplication::applicationDisplayName(), message);
}

QString DialogPrompts::saveFileName(const QString &suggested)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileDialog::getSaveFileName(m_parent, QString(), QDir(folder).filePath(suggested),
                                        QStringLiteral("CSV (*.csv)"));
}
