/*
 * Two dialogs that estimate the cost of a mailing. EstimateForm collects the entries: a service
 * option, the address count, format, weight, minimum selection and franking. Its defaults come
 * from the parm record of mailsort.mdb, which it opens shared and keeps open until Form_Unload. OK
 * checks the entries, settles the direct selection percentage (fixed at 0 for 120 services,
 * otherwise asked for with the figure from estimate::suggestedPercent as the default), then opens
 * an EstimateResultForm. That form runs estimate::estimate on entries() and shows the costed
 * lines. Two hidden line edits, txtService_ and txtDirectSel_, carry the service code and the
 * percentage into entries().
 */
#include "console/tariffs/estimateforms.h"

#include "common/forms/refusal.h"
#include "common/parm/parmrecord.h"
#include "common/programstart.h"
#include "common/text/numtext.h"
#include "console/tariffs/tariffboxes.h"
#include "platform/forms.h"
#include "platform/messages.h"
#include "platform/numericbox.h"
#include "platform/strings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace qv::console {

using platform::Answer;
using platform::Buttons;
using platform::control;
using platform::Icon;
using platform::messages;
using platform::NumericBox;
namespace key = parm::key;

namespace {

// Plain OK box with no icon, used for the validation notes and warnings below.
void say(const char* text) { messages().msgBox(QString::fromLatin1(text), Buttons::OkOnly, Icon::None); }

using qv::platform::qs;

}  // namespace

// ---- the result ---------------------------------------------------------------------

EstimateResultForm::EstimateResultForm(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName(QStringLiteral("frmEstimate2"));
    setWindowTitle(QStringLiteral("Estimated Costs"));

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    layout->addLayout(grid);

    // The pound sign heads column 5, the amounts column, so the line rows start at grid row 1.
    auto* pound = control<QLabel>(this, "lblPound", QString(QChar(0x00A3)));
    grid->addWidget(pound, 0, 5, Qt::AlignRight);

    // Each row holds a caption, the address count, "@", a price or percentage, its unit and the
    // amount. The count, figure and amount names must match the ones Form_Load fills.
    struct Line {
        const char* caption;
        const char* count;
        const char* figure;
        const char* unit;
        const char* amount;
    };
    const Line lines[] = {
        {"Standard Post", "lblAddress1", "lblPrice1", "pence", "lblStdTotal"},
        {"Straight Line Cost", "lblAddress2", "lblPrice2", "pence", "lblStrtTotal"},
        {"Direct Selection Discount", "lblAddress3", "lblPerc1", "%", "lblDirTotal"},
        {"Residue Selection Discount", "lblAddress4", "lblPerc2", "%", "lblResTotal"},
        {"Franking Surcharge", "lblAddress7", "lblPerc5", "%", "lblFrankTotal"},
    };
    // The caption, "@" and unit labels are named after the row number, not the data names. For
    // example, franking is row 5, so it gets Label5, lblAt5 and lblUnit5 beside lblAddress7 and
    // lblPerc5. Direct selection is row 3, which is the set Form_Load hides.
    int row = 1;
    for (const Line& l : lines) {
        grid->addWidget(caption(qPrintable(QStringLiteral("Label%1").arg(row)), l.caption), row, 0);
        grid->addWidget(value(l.count), row, 1);
        grid->addWidget(control<QLabel>(this, QStringLiteral("lblAt%1").arg(row), QStringLiteral("@")), row, 2);
        grid->addWidget(value(l.figure), row, 3);
        grid->addWidget(control<QLabel>(this, QStringLiteral("lblUnit%1").arg(row), QString::fromLatin1(l.unit)), row,
                        4);
        grid->addWidget(value(l.amount), row, 5);
        ++row;
    }
    // After the loop row is 6. That row becomes a 6-pixel gap, so Net Cost lands on row 7 and
    // Mailsort Saving on row 8. Label6 and Label7 cannot clash with the loop's Label1 to Label5.
    grid->setRowMinimumHeight(row++, 6);
    grid->addWidget(caption("Label6", "Net Cost"), row, 0);
    QLabel* net = value("lblNetCost");
    QFont underlined = net->font();
    underlined.setUnderline(true);
    net->setFont(underlined);
    grid->addWidget(net, row++, 5);
    grid->addWidget(caption("Label7", "Mailsort Saving"), row, 0);
    grid->addWidget(value("lblSaving", true), row++, 5);
    // The columns are sized to sample text, so an amount of seven digits, two decimals and a minus
    // sign fits without the dialog growing.
    grid->setColumnMinimumWidth(5, fontMetrics().horizontalAdvance(QStringLiteral("-0000000.00")));
    grid->setColumnMinimumWidth(1, fontMetrics().horizontalAdvance(QStringLiteral("0000000.00")));

    auto* cmdOK = control<QPushButton>(this, "cmdOK", "OK");
    layout->addSpacing(8);
    layout->addWidget(cmdOK, 0, Qt::AlignHCenter);
    connect(cmdOK, &QPushButton::clicked, this, &EstimateResultForm::cmdOK_Click);
}

// Makes an empty, right-aligned figure label. Bold is used only for the saving.
QLabel* EstimateResultForm::value(const char* name, bool bold) {
    auto* l = control<QLabel>(this, name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

QLabel* EstimateResultForm::caption(const char* name, const char* text) {
    auto* l = control<QLabel>(this, name, text);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Returns false after it has shown the error itself, either the estimate's own message or the
// database refusal. The caller then discards the form unshown.
bool EstimateResultForm::Form_Load(const estimate::Entries& entries) {
    platform::centreOnScreen(this);
    estimate::Lines l;
    try {
        l = estimate::estimate(entries);
    } catch (const estimate::EstimateError& e) {
        messages().msgBox(QString::fromUtf8(e.what()), Buttons::OkOnly, Icon::Exclamation);
        return false;
    } catch (const db::DbError& e) {
        forms::showRefusal(e.number(), e.description());
        return false;
    }
    // Pointers into l, which lives until the end of this method, so they remain valid for the loop
    // that sets the texts.
    const std::pair<const char*, const std::string*> texts[] = {
        {"lblAddress1", &l.standardCount}, {"lblPrice1", &l.standardPrice},     {"lblStdTotal", &l.standardTotal},
        {"lblAddress2", &l.straightCount}, {"lblPrice2", &l.straightPrice},     {"lblStrtTotal", &l.straightTotal},
        {"lblAddress3", &l.directCount},   {"lblPerc1", &l.directPercent},      {"lblDirTotal", &l.directTotal},
        {"lblAddress4", &l.residueCount},  {"lblPerc2", &l.residuePercent},     {"lblResTotal", &l.residueTotal},
        {"lblAddress7", &l.frankingCount}, {"lblPerc5", &l.frankingPercent},    {"lblFrankTotal", &l.frankingTotal},
        {"lblNetCost", &l.netCost},        {"lblSaving", &l.saving},
    };
    for (const auto& [name, text] : texts) platform::child<QLabel>(this, name)->setText(qs(*text));
    // When the estimate says so, the whole direct selection row is hidden: caption, count, "@",
    // percentage, unit and amount. These names depend on that line being row 3 in the constructor.
    for (const char* name : {"Label3", "lblAddress3", "lblAt3", "lblPerc1", "lblUnit3", "lblDirTotal"})
        platform::child<QWidget>(this, name)->setVisible(l.directLineShown);
    // Re-centred after adjustSize, because hiding a row changes the dialog's height.
    adjustSize();
    platform::centreOnScreen(this);
    return true;
}

void EstimateResultForm::cmdOK_Click() { close(); }

// ---- the entries --------------------------------------------------------------------

EstimateForm::EstimateForm(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    setObjectName(QStringLiteral("frmEstimate"));
    setWindowTitle(QStringLiteral("Estimate Mailing Costs"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(control<QLabel>(this, "Label1", "Mailsort Service:"));
    auto* services = new QGridLayout;
    struct Option {
        QRadioButton** slot;
        const char* name;
        const char* caption;
        const char* code;
    };
    // Toggling an option on copies its code into the hidden txtService_. The 120 variants put
    // their spaced codes there, for example "M1 120".
    const Option options[] = {
        {&ChkM1_, "ChkM1", "Mailsort 1", "M1"},           {&ChkM2_, "ChkM2", "Mailsort 2", "M2"},
        {&ChkM3_, "ChkM3", "Mailsort 3", "M3"},           {&ChkP1_, "ChkP1", "Press Stream 1", "P1"},
        {&ChkP2_, "ChkP2", "Press Stream 2", "P2"},       {&ChkM1120_, "ChkM1120", "Mailsort 1 120", "M1 120"},
        {&ChkM2120_, "ChkM2120", "Mailsort 2 120", "M2 120"}, {&ChkM3120_, "ChkM3120", "Mailsort 3 120", "M3 120"},
    };
    int i = 0;
    for (const Option& o : options) {
        *o.slot = control<QRadioButton>(this, o.name, o.caption);
        // Fills two columns of four. Index 5 (Mailsort 1 120) goes to row 1, column 1; Press
        // Stream 1 (index 3) ends the first column.
        services->addWidget(*o.slot, i % 4, i / 4);
        const QString code = QString::fromLatin1(o.code);
        // All the options share this widget as parent, so Qt's auto-exclusive radio buttons allow
        // only one to be on. Only the option turned on writes the code.
        connect(*o.slot, &QRadioButton::toggled, this, [this, code](bool on) {
            if (on) txtService_->setText(code);
        });
        ++i;
    }
    layout->addLayout(services);
    layout->addSpacing(8);

    auto* boxes = new QGridLayout;
    // Adds a caption cell, with an optional note label beneath it named after the caption label
    // plus "Note", and puts the box in column 1.
    auto row = [&](int r, const char* labelName, const char* caption, const char* note, QWidget* box) {
        auto* text = new QVBoxLayout;
        text->setSpacing(0);
        text->addWidget(control<QLabel>(this, labelName, caption));
        if (note) text->addWidget(control<QLabel>(this, QStringLiteral("%1Note").arg(QLatin1String(labelName)), note));
        boxes->addLayout(text, r, 0);
        boxes->addWidget(box, r, 1, Qt::AlignLeft);
    };
    txtNoAddresses_ = new NumericBox(QStringLiteral("txtNoAddresses"), this);
    TxtFormat_ = control<QLineEdit>(this, "TxtFormat");
    txtWeight_ = new NumericBox(QStringLiteral("txtWeight"), this);
    txtSelection_ = new NumericBox(QStringLiteral("txtSelection"), this);
    // Every entry box gets the width of eight digits plus a margin.
    const int w = fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 12;
    for (QLineEdit* b : {static_cast<QLineEdit*>(txtNoAddresses_), TxtFormat_, static_cast<QLineEdit*>(txtWeight_),
                         static_cast<QLineEdit*>(txtSelection_)})
        b->setFixedWidth(w);
    row(0, "Label2", "Number of Addresses:", nullptr, txtNoAddresses_);
    row(1, "Label3", "Mail Format", "(LE, LL, A3 or PK)", TxtFormat_);
    row(2, "Label4", "Weight in Grammes:", nullptr, txtWeight_);
    row(3, "Label5", "Minimum Selection:", "(25 for LE Format  5 for Other Formats)", txtSelection_);
    layout->addLayout(boxes);
    chkRoyalMail_ = control<QCheckBox>(this, "chkRoyalMail", "Royal Mail Frank");
    layout->addWidget(chkRoyalMail_);

    txtService_ = control<QLineEdit>(this, "txtService");
    txtDirectSel_ = control<QLineEdit>(this, "txtDirectSel");
    txtService_->hide();
    txtDirectSel_->hide();

    auto* buttons = new QHBoxLayout;
    cmdOK_ = control<QPushButton>(this, "cmdOK", "OK");
    cmdCancel_ = control<QPushButton>(this, "cmdCancel", "Cancel");
    for (QPushButton* b : {cmdOK_, cmdCancel_}) b->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);
    buttons->addStretch(1);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    // Box rules: digits only in the three number boxes; the format in capitals.
    limitTyping(txtNoAddresses_, 7, [](QChar c) { return NumericBox::keyAllowed(c, false); });
    limitTyping(txtWeight_, 4, [](QChar c) { return NumericBox::keyAllowed(c, false); });
    platform::setKeyPressHandler(TxtFormat_, [this](QChar c) {
        // A printable key typed when the text, less any selection, already has two characters
        // yields a null QChar instead of the key. Control characters below 32 pass through;
        // everything else is uppercased.
        if (c.unicode() >= 32 && TxtFormat_->text().size() - TxtFormat_->selectedText().size() >= 2) return QChar();
        return c.toUpper();
    });
    txtSelection_->setEmptyBecomesZero(true);
    // Only a warning: the rule always returns true, so focus may leave. The expected value is 25
    // when the format is LE and 5 for any other format.
    txtSelection_->setLeaveRule([this](NumericBox& box) {
        const double n = leadingNumber(box.text().toStdString());
        if (TxtFormat_->text() == QLatin1String("LE")) {
            if (n != 25) say("Minimum selection is normally 25 for Letter Format");
        } else if (n != 5) {
            say("Minimum selection is normally 5 for Selected Format");
        }
        return true;
    });
    txtWeight_->setEmptyBecomesZero(true);
    // Refuses to let focus leave outside 10 to 2000 grams. For example, 5 gives "too low" and 2500
    // gives the maximum message.
    txtWeight_->setLeaveRule([](NumericBox& box) {
        const double g = leadingNumber(box.text().toStdString());
        if (g < 10) {
            say("Weight is too low.");
            return false;
        }
        if (g > 2000) {
            say("Weight is greater than maximum (2000)");
            return false;
        }
        return true;
    });

    // Tab order runs through the eight options in grid order, then the boxes, the franking check
    // and the buttons.
    QList<QWidget*> order{ChkM1_, ChkM2_, ChkM3_, ChkP1_, ChkP2_, ChkM1120_, ChkM2120_, ChkM3120_,
                          txtNoAddresses_, TxtFormat_, txtWeight_, txtSelection_, chkRoyalMail_, cmdOK_, cmdCancel_};
    for (qsizetype k = 1; k < order.size(); ++k) QWidget::setTabOrder(order[k - 1], order[k]);

    connect(cmdOK_, &QPushButton::clicked, this, &EstimateForm::cmdOK_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &EstimateForm::cmdCancel_Click);
}

// Closes the database even when the form is destroyed without a close event.
EstimateForm::~EstimateForm() { Form_Unload(); }

bool EstimateForm::Form_Load() {
    platform::centreOnScreen(this);
    try {
        // The shared connection stays in db_ for CalcPer until Form_Unload.
        db_ = db::Database::open("mailsort.mdb", db::OpenMode::Shared);
        parm::ParmRecord parm(*db_);
        TxtFormat_->setText(qs(parm.text(key::Format)));
        txtWeight_->setText(qs(parm.text(key::Weight)));
        txtSelection_->setText(qs(parm.text(key::Selection)));
        txtService_->setText(qs(parm.text(key::Service)));
        // A Mailsort120 value of "Y" picks the 120 variant of M1 to M3. For example, service "M2"
        // with "Y" selects ChkM2120_. Any service other than M1, M2, M3 or P1, including empty,
        // selects Press Stream 2.
        const bool is120 = parm.text(key::Mailsort120) == "Y";
        const QString service = txtService_->text();
        if (service == QLatin1String("M1")) choose(is120 ? ChkM1120_ : ChkM1_);
        else if (service == QLatin1String("M2")) choose(is120 ? ChkM2120_ : ChkM2_);
        else if (service == QLatin1String("M3")) choose(is120 ? ChkM3120_ : ChkM3_);
        else if (service == QLatin1String("P1")) choose(ChkP1_);
        else choose(ChkP2_);
    } catch (const db::DbError& e) {
        // The database is released before the refusal is shown; the caller sees false.
        Form_Unload();
        forms::showRefusal(e.number(), e.description());
        return false;
    }
    return true;
}

// setChecked on an option that is already checked emits no toggled signal. The signal is therefore
// emitted by hand, so txtService_ always ends up holding the chosen option's code, such as "M1
// 120", and not the parm value.
void EstimateForm::choose(QRadioButton* option) {
    if (option->isChecked()) {
        emit option->toggled(true);
        return;
    }
    option->setChecked(true);
}

bool EstimateForm::is120() const {
    return ChkM1120_->isChecked() || ChkM2120_->isChecked() || ChkM3120_->isChecked();
}

// The address count is floored, then the result and the current suggested_ go to suggestedPercent.
// The answer becomes the default in OK's percentage box.
void EstimateForm::CalcPer() {
    const double n = std::floor(leadingNumber(txtNoAddresses_->text().toStdString()));
    suggested_ = estimate::suggestedPercent(*db_, n, TxtFormat_->text().toStdString(), suggested_);
}

// firstClass is set only for Mailsort 1 and Press Stream 1; the Mailsort 1 120 option does not
// count.
estimate::Entries EstimateForm::entries() const {
    estimate::Entries e;
    e.addresses = txtNoAddresses_->text().toStdString();
    e.weight = txtWeight_->text().toStdString();
    e.format = TxtFormat_->text().toStdString();
    e.serviceCode = txtService_->text().toStdString();
    e.firstClass = ChkM1_->isChecked() || ChkP1_->isChecked();
    e.service120 = is120();
    e.directPercent = txtDirectSel_->text().toStdString();
    e.royalMailFrank = chkRoyalMail_->isChecked();
    return e;
}

void EstimateForm::cmdOK_Click() {
    // An empty count becomes "0", which then meets the too-small question below.
    if (txtNoAddresses_->text().isEmpty()) txtNoAddresses_->setText(QStringLiteral("0"));
    const double n = leadingNumber(txtNoAddresses_->text().toStdString());
    const char* question = nullptr;
    // Below 1000 the mailing is called too small; from 1000 to 3999 the percentage cannot be
    // suggested. For example, 2500 asks the second question. Any answer but Yes puts focus back on
    // the count and stops.
    if (n < 1000)
        question = "Warning - Number of addresses for mailing is too small.  Do you want to continue?";
    else if (n < 4000)
        question = "Cannot determine likely direct selection percentage for quantities < 4000.  Do you want to continue?";
    if (question && messages().msgBox(QString::fromLatin1(question), Buttons::YesNo, Icon::None) != Answer::Yes) {
        txtNoAddresses_->setFocus();
        return;
    }

    QString percent;
    // A 120 service needs at most 100 g and format LE. It skips the suggestion and uses a fixed
    // percentage of 0.
    if (is120()) {
        if (leadingNumber(txtWeight_->text().toStdString()) > 100) {
            say("Weight can not be over 100g for 120 processing");
            txtWeight_->setFocus();
            return;
        }
        if (TxtFormat_->text() != QLatin1String("LE")) {
            say("Mail Format has to be LE-Letter for 120 processing");
            TxtFormat_->setFocus();
            return;
        }
        percent = QStringLiteral("0");
    } else {
        const QString format = TxtFormat_->text();
        if (format != QLatin1String("LE") && format != QLatin1String("LL") && format != QLatin1String("A3") &&
            format != QLatin1String("PK")) {
            say("        Format Incorrect.  Valid Formats Are:\r\nLE-Letter, LL-Large Letter, A3-A3 Packet, Pk-Packet");
            TxtFormat_->setFocus();
            return;
        }
        // A database error while suggesting is shown as a message and OK stops with the form still
        // open.
        try {
            CalcPer();
        } catch (const db::DbError& e) {
            messages().msgBox(qs(e.description()), Buttons::OkOnly, Icon::Exclamation);
            return;
        }
        // Asks again until the answer is accepted. A cancelled box becomes an empty string, which
        // readPercentAnswer reports as Empty, ending OK without a result.
        for (;;) {
            const QString answer =
                messages()
                    .inputBox(QStringLiteral("Post office figures suggest the following percentage as direct "
                                             "selections.  Type a new figure if you do not want to use this "
                                             "percentage:"),
                              QString::number(suggested_), QStringLiteral("Direct Selections"))
                    .value_or(QString());
            const auto verdict = estimate::readPercentAnswer(answer.toStdString());
            if (verdict == estimate::PercentAnswer::Empty) return;
            if (verdict == estimate::PercentAnswer::Accepted) {
                percent = answer;
                break;
            }
            say(verdict == estimate::PercentAnswer::NotNumeric
                    ? "Direct selection percentage must be numeric"
                    : "Direct selection percentage must be between 0 and 100");
        }
    }
    // The hidden box is how the percentage reaches entries().
    txtDirectSel_->setText(percent);

    // An open result keeps the figures it was opened with.
    if (result_) {
        platform::showActivated(result_);
        return;
    }
    auto* form = new EstimateResultForm(this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    // Form_Load has already shown why it failed, so the unshown form is just deleted.
    if (!form->Form_Load(entries())) {
        delete form;
        return;
    }
    result_ = form;
    platform::showActivated(form);
}

void EstimateForm::cmdCancel_Click() { close(); }

// Called from both closeEvent and the destructor, so a closed form can pass through here twice.
void EstimateForm::Form_Unload() { start::closeQuietly(db_); }

void EstimateForm::closeEvent(QCloseEvent* e) {
    Form_Unload();
    QWidget::closeEvent(e);
}

}  // namespace qv::console
