#pragma once

#include <QString>
#include <QStringList>

namespace cb {

// Menu captions of a page viewer (items N1..N9; N1 and N5 are the two menus).
struct ViewerMenuTexts
{
    QString n1, n2, n3, n4, n5, n6, n7, n8, n9;
};

// Everything that tells the two editions of the textbook apart, one table per window.
// A program picks its edition once, in main(), from a build-time definition; windows only read it.
struct Edition
{
    struct Title
    {
        QString label;       // Label1
        QString aboutButton; // BitBtn3
        QString exitButton;  // BitBtn4
    } title;

    struct About
    {
        QString text;     // StaticText1
        bool hasOkButton; // sButton1 "Ок"
    } about;

    struct MainMenu
    {
        QString independentWorkButton; // BitBtn2
    } mainMenu;

    struct TheoryViewer
    {
        bool hasSplitterAndButtons; // sSplitter1, sButton1 "<<", sButton2 ">>"
    } theoryViewer;

    struct IndependentWork
    {
        bool hasSplitterAndButtons;
        bool itemsEditable;
        QStringList items;
        ViewerMenuTexts menu;
    } independentWork;

    struct Supplementary
    {
        QStringList items;
        ViewerMenuTexts menu;
    } supplementary;

    struct Registration
    {
        QString caption;
        QString firstNameLabel;
        QString specialtyLabel;
    } registration;

    struct Admin
    {
        QString passwordChangeLabel; // label above the two password boxes
        QString editorButton;        // Button2
    } admin;

    struct DataModule
    {
        bool openLabsAtStart;
    } dataModule;
};

namespace editions {
const Edition& standard(); // coursebook
const Edition& early();    // coursebook-early
} // namespace editions

} // namespace cb
