#include "join_window.h"

#include <QTest>

class JoinWindowTest : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(JoinWindowTest)
#include "join_window_test.moc"
