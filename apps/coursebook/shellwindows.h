#pragma once

namespace cb {

class AboutWindow;
class AdminSignInWindow;
class AdminWindow;
class DataModule;
class HubWindow;
class IndependentWorkViewer;
class MainMenuWindow;
class RegistrationWindow;
class StatisticsWindow;
class SupplementaryViewer;
class TheoryViewer;
class TitleWindow;

// The objects of the running textbook, filled in creation order. Shell windows reach the
// windows they open through it; a handler runs only after start-up has filled it.
struct ShellWindows
{
    TitleWindow* title = nullptr;                     // TForm2
    TheoryViewer* theory = nullptr;                   // TForm1
    DataModule* dataModule = nullptr;                 // TDataModule2
    HubWindow* hub = nullptr;                         // TForm3
    MainMenuWindow* mainMenu = nullptr;               // TForm4
    AboutWindow* about = nullptr;                     // TForm5
    RegistrationWindow* registration = nullptr;       // TAddUser
    AdminSignInWindow* adminSignIn = nullptr;         // TForm7
    AdminWindow* admin = nullptr;                     // TForm8
    IndependentWorkViewer* independentWork = nullptr; // TForm9
    SupplementaryViewer* supplementary = nullptr;     // TForm10
    StatisticsWindow* statistics = nullptr;           // TForm11
};

} // namespace cb
