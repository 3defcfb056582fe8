#pragma once
// The splash and about window: one frameless, always-on-top window of 435 x 236 that shows the program
// name and release while the program starts (ShowStartupSplash, closed by its timer) and, opened from
// the main window's "&Info", the program's version information and the maker's contact lines
// scrolling in an info panel (ShowInfoSplash, closed by a click on it). At most one such window
// exists. The olive bands of the design are cut out of the window with a mask (no compositor needed).
//
// Settings (section "SPLASH" of the program's settings file; never written here): "PrgName1" ("NAVO"),
// "PrgName2" ("Software"; empty hides the second name line), "ShowTime" (3000 ms; 0 or less closes at
// the first pass of the event loop), "ShowSplash" (1).
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

#include "NAVO_CoreLib.h"

class QLabel;
class QFrame;
class QTimer;
class TInfoPanel;
class TQtLang;

// The (empty) base of the program's splash windows.
class TCommonSplash : public QWidget {
public:
    using QWidget::QWidget;
};

class TNAVOSplash_01 : public TCommonSplash {
public:
    explicit TNAVOSplash_01(QWidget* parent = nullptr);
    ~TNAVOSplash_01() override;

    // The window's parts (names as the translation rows key them).
    QWidget* TopShape = nullptr;
    QWidget* RightShape = nullptr;
    QFrame* FrameBevel = nullptr;
    QLabel* Gradient = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* PrgLabel_1 = nullptr;
    QLabel* PrgLabel_1s = nullptr;
    QLabel* PrgLabel_2 = nullptr;
    QLabel* PrgLabel_2s = nullptr;
    QLabel* RelLabel = nullptr;
    QLabel* SloganLabel = nullptr;
    QLabel* CopyrightLabel = nullptr;
    QLabel* URLLabel = nullptr;
    TInfoPanel* InfoPanel = nullptr;
    QTimer* ShowTimer = nullptr;
    TQtLang* lcLang1() const { return m_lang.get(); }

    bool ShowSplashFlag() const { return m_showSplash; }
    const TPrgVerInfo& VersionInfo() const { return m_verInfo; }

    void ReadSettings();
    void FillInfoLines();
    void lcLang1ChangeLanguage();
    void ShowTimerTimer();
    void URLLabelClick();
    // The about window's second step (one second after it opened): labels away, text scrolling, click
    // hook on.
    void StartInformation();

    // The maker's address (a neutral placeholder).
    static const char* const kUrl;

    // Test seams: the version information of the program file, the opening of the link.
    static std::function<void(TPrgVerInfo&)>& VersionInfoHook();
    static std::function<void(const QUrl&)>& OpenUrlHook();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormCreate();
    void UpdateMask();

    friend void ReleaseSplash();
    friend void ShowInfoSplash();
    bool m_busy = false;
    bool m_showSplash = true;
    bool m_hooked = false;
    TPrgVerInfo m_verInfo;
    std::unique_ptr<TQtLang> m_lang;
    QTimer* m_infoStep = nullptr;
};

// The one splash or about window (nullptr when none).
TNAVOSplash_01* CurrentSplash();
// The start-up splash (in main(), after the language module and before the main window).
void ShowStartupSplash();
// The about window ("&Info"); nothing while a splash window exists.
void ShowInfoSplash();
// Closes the window (freed on a later pass of the event loop); a new one can be made at once.
void ReleaseSplash();
