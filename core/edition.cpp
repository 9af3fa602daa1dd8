/*
 * Builds each of the two Edition tables once and hands out references to them. makeStandard fills
 * every section with the standard edition's captions and flags. makeEarly starts from a copy of it
 * and sets each section to the early edition's values. Two helpers supply the shared viewer menu
 * captions and the numbered item lists.
 */
#include "edition.h"

namespace cb::editions {

namespace {

// The name in double quotes that opens both editions' title label.
const QString kTitleName = QStringLiteral("\"Kelvara\"");

// Nine captions in the order of ViewerMenuTexts, n1 to n9. Both editions' independent-work viewers
// and the early edition's supplementary viewer use it; the standard supplementary viewer has its
// own captions.
ViewerMenuTexts theoryStyleMenu()
{
    return {QStringLiteral("Файл"),   QStringLiteral("Предварительный просмотр"),
            QStringLiteral("Печать"), QStringLiteral("Выход"),
            QStringLiteral("Вид"),    QStringLiteral("Назад"),
            QStringLiteral("Вперед"), QStringLiteral("Обновить"),
            QStringLiteral("Поиск")};
}

QStringList numbered(const QString& pattern)
{
    QStringList items;
    for (int i = 1; i <= 7; ++i)
        items << pattern.arg(i);
    return items;
}

Edition makeStandard()
{
    // Each section is filled by a brace list in the order its struct declares the members; for
    // example, about takes text and then hasOkButton, here false.
    Edition e;
    e.title = {kTitleName + QStringLiteral(" электрондық оқу басылымын құрастыру     "),
               QStringLiteral(" Бағдарламасы"), QStringLiteral("  Шығу")};
    e.about = {QStringLiteral("Бұл элетрондық оқу басылымы математика кафедрасы үшін құрастырылған\n"
                              "Орындаған: Kelvara авторлар тобы  "
                              "Ғылыми жетекші: ф.-м.ғ.к., доцент Kelvara"),
               false};
    e.mainMenu = {QStringLiteral("Озіндік жумыс")};
    // In this edition neither the theory viewer nor the independent-work viewer gets the splitter
    // and buttons, and the independent-work items cannot be edited.
    e.theoryViewer = {false};
    e.independentWork = {
        false,
        false,
        {QStringLiteral("Озіндік жумыс №1. Аныќталмаєан интеграл ўєымына келтірілген есептер"),
         QStringLiteral("Озіндік жумыс №2 Боліктеп интегралдау"),
         QStringLiteral("Озіндік жумыс №3 Карапайым боліктеп интегралдау"),
         QStringLiteral("Озіндік жумыс №4 Рационал болшекті карапайым болшектерге жіктеу керек"),
         QStringLiteral("Озіндік жумыс №5 Тригонометриялык функцияларды интегралдау"),
         QStringLiteral("Озіндік жумыс №6 Карапайым иррационал функцияларды интегралдау"),
         QStringLiteral("Озіндік жумыс №7 Жогаргы шегі айнымалы аныкталган интегралдар")},
        theoryStyleMenu()};
    // The supplementary viewer carries its own nine captions rather than theoryStyleMenu's.
    e.supplementary = {{QStringLiteral("Косымша 1. Аныкталмаган интеграл ўєымына келтірілген есептер"),
                        QStringLiteral("Косымша 2. Боліктеп интегралдау"),
                        QStringLiteral("Косымша 3. Карапайым боліктеп интегралдау"),
                        QStringLiteral("Косымша 4. Рационал бґлшекті ќарапайым бґлшектерге жіктеу"),
                        QStringLiteral("Косымша 5. Ќарапайым бґлшектерді интегралдау"),
                        QStringLiteral("Косымша 6. Ќарапайым иррационал функцияларды интегралдау"),
                        QStringLiteral("Косымша 7. Аныќталєан интеграл ўєымына келтірілген есептер")},
                       {QStringLiteral("Файл"), QStringLiteral("Карау"), QStringLiteral("Кагазга шыгару"),
                        QStringLiteral("Шыгу"), QStringLiteral("Вид"), QStringLiteral("Кері"),
                        QStringLiteral("Алга"), QStringLiteral("Жаналау"), QStringLiteral("Іздеу")}};
    e.registration = {QStringLiteral("Регистрациялау"), QStringLiteral("Аты"), QStringLiteral("Мамандыгы")};
    e.admin = {QStringLiteral("Пароль ауыстыру"), QStringLiteral("Дарістерді редактiрлеу")};
    // This edition does not open the labs query at start.
    e.dataModule = {false};
    return e;
}

Edition makeEarly()
{
    // Every section is set anew below; independentWork keeps only its menu from the copy.
    Edition e = makeStandard();
    e.title = {kTitleName + QStringLiteral(" электрондык оку басылымы     "), QStringLiteral(" Багдарламасы"),
               QStringLiteral("  Шыгу")};
    // true, so the about window gets its OK button.
    e.about = {QStringLiteral("Бул электрондык окулыктын сынак турі, толыгымен дайындалып болган жок "
                              "жане онделу устінде"),
               true};
    e.mainMenu = {QStringLiteral("Озындык жумыс")};
    e.theoryViewer = {true};
    e.independentWork.hasSplitterAndButtons = true;
    e.independentWork.itemsEditable = true;
    e.independentWork.items = numbered(QStringLiteral("%1 Ґзіндік шыєаруєа арналєан есептер"));
    e.supplementary.items = numbered(QStringLiteral("Косымша %1"));
    e.supplementary.menu = theoryStyleMenu();
    e.registration = {QStringLiteral("Добавление пользователя"), QStringLiteral("Имя"),
                      QStringLiteral("Специальность")};
    e.admin = {QStringLiteral("Смена пароля"), QStringLiteral("Редактор лекций")};
    // The early edition also opens the labs query at start.
    e.dataModule = {true};
    return e;
}

} // namespace

const Edition& standard()
{
    // Built on the first call and kept for the rest of the program. C++ makes this first
    // initialisation thread-safe, and the returned reference stays valid.
    static const Edition edition = makeStandard();
    return edition;
}

const Edition& early()
{
    static const Edition edition = makeEarly();
    return edition;
}

} // namespace cb::editions
