#include "ui/dialogs/event_settings_dlg.h"

#include "ui/panes/event_texts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace wendax {

namespace {

constexpr double kKmPerMile = 1.609344;

QDoubleSpinBox* gBox(double value, double low, double high, QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(low, high);
    box->setDecimals(2);
    box->setSingleStep(0.05);
    box->setSuffix(QStringLiteral(" g"));
    box->setValue(value);
    return box;
}

QSpinBox* secondsBox(int value, int low, int high, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setRange(low, high);
    box->setSuffix(CEventSettingsDlg::tr(" s"));
    box->setValue(value);
    return box;
}

} // namespace

CEventSettingsDlg::CEventSettingsDlg(const SEventSettings& settings, ESpeedUnit unit, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_unit(unit)
{
    setWindowTitle(tr("Events"));
    const SEventThresholds& t = settings.thresholds;
    auto* form = new QFormLayout;
    m_brake = gBox(t.brakeG, 0.05, 2, this);
    m_brake->setObjectName(QStringLiteral("brake"));
    form->addRow(tr("Hard braking and acceleration from"), m_brake);
    m_turn = gBox(t.turnG, 0.05, 2, this);
    form->addRow(tr("Sharp turn from"), m_turn);
    m_impact = gBox(t.impactG, 0.2, 16, this);
    form->addRow(tr("Impact from"), m_impact);
    m_stop = secondsBox(t.stopSeconds, 5, 86400, this);
    form->addRow(tr("Stops of at least"), m_stop);
    m_speedLimit = new QSpinBox(this);
    m_speedLimit->setObjectName(QStringLiteral("speedLimit"));
    const bool mph = unit == ESpeedUnit::Mph;
    m_speedLimit->setRange(0, mph ? 250 : 400);
    m_speedLimit->setSuffix(mph ? tr(" mph") : tr(" km/h"));
    m_speedLimit->setSpecialValueText(tr("Off"));
    m_speedLimit->setValue(int(std::lround(mph ? t.speedLimitKmh / kKmPerMile : t.speedLimitKmh)));
    form->addRow(tr("Speeding above"), m_speedLimit);
    m_lead = secondsBox(settings.EventLead, 0, 600, this);
    form->addRow(tr("An event's clip starts before it by"), m_lead);
    m_tail = secondsBox(settings.EventTail, 0, 600, this);
    form->addRow(tr("and ends after it by"), m_tail);

    auto* kinds = new QGroupBox(tr("Look for"), this);
    auto* grid = new QGridLayout(kinds);
    for (int k = 0; k < kEventKindCount; ++k) {
        auto* box = new QCheckBox(EventKindText(EEventKind(k)), kinds);
        box->setChecked((t.kinds & EventKindBit(EEventKind(k))) != 0);
        grid->addWidget(box, k / 2, k % 2);
        m_kinds[std::size_t(k)] = box;
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(kinds);
    layout->addWidget(buttons);
}

SEventSettings CEventSettingsDlg::Settings() const
{
    SEventSettings s = m_settings;
    s.thresholds.brakeG = m_brake->value();
    s.thresholds.turnG = m_turn->value();
    s.thresholds.impactG = m_impact->value();
    s.thresholds.stopSeconds = m_stop->value();
    const double limit = m_speedLimit->value();
    // A limit shown in whole mph is kept as the km/h it means.
    s.thresholds.speedLimitKmh = m_unit == ESpeedUnit::Mph ? std::round(limit * kKmPerMile) : limit;
    // Unchanged in the dialog: the stored value stays exact.
    if (m_speedLimit->value() == int(std::lround(m_unit == ESpeedUnit::Mph ? m_settings.thresholds.speedLimitKmh / kKmPerMile
                                                                             : m_settings.thresholds.speedLimitKmh)))
        s.thresholds.speedLimitKmh = m_settings.thresholds.speedLimitKmh;
    s.thresholds.kinds = 0;
    for (int k = 0; k < kEventKindCount; ++k)
        if (m_kinds[std::size_t(k)]->isChecked())
            s.thresholds.kinds |= EventKindBit(EEventKind(k));
    s.EventLead = m_lead->value();
    s.EventTail = m_tail->value();
    return s;
}

} // namespace wendax
