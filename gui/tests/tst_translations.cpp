/*
 * Installs Qt's translations for a given desktop locale, then reads the Yes and No texts of a new
 * message box. Every row expects Russian: Russian and Kazakh desktops get their own language or
 * Russian, and English and C desktops get Russian too.
 */
#include "translations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

// The toolkit's own dialogs speak Russian or Kazakh, whatever the desktop's language.
class TestTranslations : public QObject
{
    Q_OBJECT
private slots:
    void standardButtonsFollowLocale_data();
    void standardButtonsFollowLocale();
};

void TestTranslations::standardButtonsFollowLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("no");
    QTest::newRow("Russian desktop") << "ru_RU"
                                     << "Да"
                                     << "Нет";
    // Qt has no Kazakh translation: Russian, never English.
    QTest::newRow("Kazakh desktop") << "kk_KZ"
                                    << "Да"
                                    << "Нет";
    QTest::newRow("English desktop") << "en_US"
                                     << "Да"
                                     << "Нет";
    QTest::newRow("C desktop") << "C"
                               << "Да"
                               << "Нет";
}

void TestTranslations::standardButtonsFollowLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, yes);
    QFETCH(QString, no);
    const QList<QTranslator*> before = QCoreApplication::instance()->findChildren<QTranslator*>();
    const bool found = cb::installQtTranslations(QLocale(locale));
    // Failing here means no qtbase catalog was found in Qt's translations folder for either the
    // desktop's language or Russian.
    QVERIFY2(found, "Qt's Russian translations are not installed");
    QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No);
    // Ampersands are removed before comparing, because a translation may mark a shortcut letter.
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), yes);
    QCOMPARE(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), no);
    // Only the translators this row added are removed and deleted, so the next row starts from the
    // same state; they are found as children because install() makes the application their parent.
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        if (!before.contains(translator)) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
