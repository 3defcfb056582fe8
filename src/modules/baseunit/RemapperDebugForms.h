#pragma once
// Three plain text windows that show the inner state of the PID remapper for diagnosis: the PIDs that
// several services of one module channel share, every remap entry field by field, and the PID lists
// and filter download data of one output stream. Each is refreshed only by its "Update" button; the
// texts are read-only, fixed-pitch and scroll both ways.
#include <QWidget>

#include <array>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TQZRemux;
class TSuperSpin;

class TMultiEPIDForm : public QWidget {
public:
    explicit TMultiEPIDForm(QWidget* parent = nullptr);
    TQZRemux* Remux = nullptr;
    void Button1Click();

    QLabel* labMultiEPID = nullptr;
    QLabel* labMultiPCRPID = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
};

class TPIDEntryTestForm : public QWidget {
public:
    explicit TPIDEntryTestForm(QWidget* parent = nullptr);
    TQZRemux* Remux = nullptr;
    void Button1Click();

    QLabel* labPIdCount = nullptr;
    QPushButton* Button1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
};

class TFilterTestForm : public QWidget {
public:
    explicit TFilterTestForm(QWidget* parent = nullptr);
    TQZRemux* Remux = nullptr;
    void Button1Click();
    // Centred on the main window when shown.
    void ShowCentredOn(QWidget* mainWindow);

    TSuperSpin* ssTSNr = nullptr;
    QPushButton* Button1 = nullptr;
    QPlainTextEdit* PIDsMemo = nullptr;
    QTabWidget* BankPages = nullptr;
    std::array<QPlainTextEdit*, 4> BankMemo{};
};
