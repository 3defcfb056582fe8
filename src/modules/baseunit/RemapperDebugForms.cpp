/*
 * Builds three diagnosis windows and fills them from the remapper of the remux assigned to them.
 * Each constructor lays out its widgets through the helpers Memo, UpdateButton and Half and
 * connects its buttons to Button1Click. Button1Click clears the texts, returns early while Remux
 * (and, for the first two forms, its Remapper) is unset, and then writes counts and lines built by
 * RemapperDebugText under a wait cursor. Remux must be set before a click shows anything, and
 * nothing refreshes unless a button is clicked.
 */
#include "RemapperDebugForms.h"

#include "CoreHooks.h"
#include "RemapperClass.h"
#include "RemapperDebugText.h"
#include "Remux.h"
#include "SuperSpin.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QPlainTextEdit* Memo(const char* name)
{
    // Creates a read-only, unwrapped text whose font is Courier New, or the system's fixed font
    // when Courier New is not fixed-pitch.
    auto* m = new QPlainTextEdit;
    m->setObjectName(name);
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont f("Courier New");
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    // Without Courier New the system's fixed-pitch font.
    if (!QFontInfo(f).fixedPitch()) f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m->setFont(f);
    return m;
}

void Fill(QPlainTextEdit* memo, const RemapperDebugText::TLines& lines)
{
    // Converts each std::string line and joins the lines with '\n'; an empty list sets an empty
    // text.
    QStringList l;
    l.reserve(static_cast<int>(lines.size()));
    for (const std::string& s : lines) l << QString::fromStdString(s);
    memo->setPlainText(lines.empty() ? QString() : l.join('\n'));
}

QPushButton* UpdateButton(const char* name)
{
    auto* b = new QPushButton("Update");
    b->setObjectName(name);
    return b;
}

// A caption, a count label and a button over a text.
QWidget* Half(const QString& caption, QLabel*& count, const char* countName, QPushButton*& button,
              const char* buttonName, QPlainTextEdit*& memo, const char* memoName)
{
    // count, button and memo are out-parameters that set the caller's member pointers, which is
    // how the forms get their widgets; the memo has stretch factor 1, so it takes the spare
    // height.
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(2, 2, 2, 2);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(caption));
    count = new QLabel("0");
    count->setObjectName(countName);
    row->addWidget(count);
    row->addStretch(1);
    button = UpdateButton(buttonName);
    row->addWidget(button);
    v->addLayout(row);
    memo = Memo(memoName);
    v->addWidget(memo, 1);
    return w;
}

} // namespace

TMultiEPIDForm::TMultiEPIDForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("MultiEPIDForm");
    setWindowTitle("MultiEPIDForm");
    auto* l = new QHBoxLayout(this);
    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(Half("Anzahl Multi-Used-Elementary PIDs:", labMultiEPID, "labMultiEPID", Button1, "Button1",
                          Memo1, "Memo1"));
    split->addWidget(Half("Anzahl Multi-Used-PCR PIDs:", labMultiPCRPID, "labMultiPCRPID", Button2, "Button2", Memo2,
                          "Memo2"));
    l->addWidget(split);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // Both buttons call Button1Click, which refreshes both halves, so either button updates both
    // counts and both lists.
    connect(Button2, &QPushButton::clicked, this, [this] { Button1Click(); });
    resize(760, 520);
}

void TMultiEPIDForm::Button1Click()
{
    Memo1->clear();
    Memo2->clear();
    if (!Remux || !Remux->Remapper) return;
    CoreHooks::TWaitCursor wait;
    const TPIDRemapper& r = *Remux->Remapper;
    // The counts are the sizes of the ES and PCR share lists; repaint paints each label at once,
    // before the slower text build under the wait cursor.
    labMultiEPID->setText(QString::number(r.ESShares.Size()));
    labMultiEPID->repaint();
    labMultiPCRPID->setText(QString::number(r.PCRShares.Size()));
    labMultiPCRPID->repaint();
    Fill(Memo1, RemapperDebugText::MultiEPIDLines(r.ESShares, false));
    // The second argument is false for the elementary shares and true for the PCR shares.
    Fill(Memo2, RemapperDebugText::MultiEPIDLines(r.PCRShares, true));
}

TPIDEntryTestForm::TPIDEntryTestForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("PIDEntryTestForm");
    setWindowTitle("PIDEntryTestForm");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(Half("Anzahl PIDs im Remapper:", labPIdCount, "labPIdCount", Button1, "Button1", Memo1, "Memo1"));
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    resize(520, 600);
}

void TPIDEntryTestForm::Button1Click()
{
    Memo1->clear();
    // The cleared text is painted immediately, so it shows empty while the entry list is built.
    Memo1->repaint();
    if (!Remux || !Remux->Remapper) return;
    CoreHooks::TWaitCursor wait;
    labPIdCount->setText(QString::number(Remux->Remapper->Count()));
    Fill(Memo1, RemapperDebugText::EntryLines(*Remux->Remapper));
}

TFilterTestForm::TFilterTestForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName("FilterTestForm");
    setWindowTitle("FilterTestForm");
    auto* l = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Transportstream:"));
    ssTSNr = new TSuperSpin;
    ssTSNr->setObjectName("ssTSNr");
    // The spin box offers output streams 1 to 8 and starts at 1.
    ssTSNr->SetMinValue(1);
    ssTSNr->SetMaxValue(8);
    ssTSNr->SetValue(1);
    ssTSNr->setMaximumWidth(70);
    row->addWidget(ssTSNr);
    row->addStretch(1);
    Button1 = UpdateButton("Button1");
    row->addWidget(Button1);
    left->addLayout(row);
    PIDsMemo = Memo("PIDsMemo");
    left->addWidget(PIDsMemo, 1);
    l->addLayout(left, 1);
    BankPages = new QTabWidget;
    BankPages->setObjectName("PageControl1");
    // One tab per bank memo; objects and captions are numbered from 1, so BankMemo[0] is "EEPROM
    // Bank 1".
    for (size_t b = 0; b < BankMemo.size(); ++b) {
        BankMemo[b] = Memo(QString("BankMemo%1").arg(b + 1).toLatin1().constData());
        BankPages->addTab(BankMemo[b], QString("EEPROM Bank %1").arg(b + 1));
    }
    l->addWidget(BankPages, 1);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    resize(1040, 560);
}

void TFilterTestForm::ShowCentredOn(QWidget* mainWindow)
{
    // Moves the window so its centre sits on the main window's centre; with a null main window it
    // shows where it is.
    if (mainWindow) move(mainWindow->geometry().center() - rect().center());
    show();
    raise();
}

void TFilterTestForm::Button1Click()
{
    PIDsMemo->clear();
    for (QPlainTextEdit* m : BankMemo) m->clear();
    if (!Remux) return;
    CoreHooks::TWaitCursor wait;
    // The lists of the module channel that feeds the chosen output stream; nothing when none feeds it.
    int slot = -1, ch = -1;
    // Only a result of 0 counts as found; slot and channel start at -1 and PIDsMemo stays empty
    // otherwise.
    if (Remux->Remapper && Remux->GetChannelOfTS(static_cast<int>(ssTSNr->Value()), slot, ch) == 0)
        Fill(PIDsMemo, RemapperDebugText::PIDListLines(*Remux->Remapper, slot, ch));
    // Bank b fills tab b - 1, for banks 1 to FilterStreams(); tabs beyond that count stay empty
    // after the clear above.
    for (int b = 1; b <= Remux->FilterStreams(); ++b)
        Fill(BankMemo[static_cast<size_t>(b - 1)], RemapperDebugText::BankLines(b, Remux->BuildTSLoadData(b, 80)));
}
