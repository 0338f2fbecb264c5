#pragma once
// CEventSettingsDlg: what makes an event of a drive (the thresholds, which
// kinds are looked for) and how much of the drive an event's export takes,
// opened from the settings dialog. Speeds in the unit the user chose.

#include "core/settings_store.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;

namespace wendax {

class CEventSettingsDlg : public QDialog {
    Q_OBJECT
public:
    CEventSettingsDlg(const SEventSettings& settings, ESpeedUnit unit, QWidget* parent = nullptr);

    // What the dialog holds now, the speed limit back in km/h.
    SEventSettings Settings() const;

    QDoubleSpinBox* BrakeBox() const { return m_brake; }
    QSpinBox* SpeedLimitBox() const { return m_speedLimit; }
    QCheckBox* KindBox(EEventKind kind) const { return m_kinds[std::size_t(kind)]; }

private:
    SEventSettings m_settings;
    ESpeedUnit m_unit;
    QDoubleSpinBox* m_brake = nullptr;
    QDoubleSpinBox* m_turn = nullptr;
    QDoubleSpinBox* m_impact = nullptr;
    QSpinBox* m_stop = nullptr;
    QSpinBox* m_speedLimit = nullptr;
    QSpinBox* m_lead = nullptr;
    QSpinBox* m_tail = nullptr;
    std::array<QCheckBox*, kEventKindCount> m_kinds{};
};

} // namespace wendax
