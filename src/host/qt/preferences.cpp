/*
 * Moves each device setting between an Option, the dialog's fields and the desktop's store, always
 * as text. One table drives the constructor, save() and apply(), so all three agree on the keys.
 * The fields start from the options in force, save() keeps what differs from the option file's
 * values, and apply() parses the kept text back into an Option at a later start. The sound volume
 * and the save-state settings stand outside that table and are read and written under their own
 * keys.
 */
#include "host/qt/preferences.h"

#include "host/qt/statemenu.h"
#include "option/option.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

// The order here is the order of the form's rows. A key added to the table also needs a branch in
// valueOf(), or its field starts from an empty text. The limits bound the spin box; apply() leaves
// the checking to Option::overrideValue.
const std::vector<Preferences::Setting>& Preferences::settings() {
    static const std::vector<Setting> all = {
        {"Common.Misc.Sound", 'b', 0, 0, "sound output"},
        {"Common.Misc.WarnOddAccess", 'b', 0, 0, "a 16/24-bit access to an odd address is a fault"},
        {"Common.Misc.CpuTimer", 'b', 0, 0, "emulate the CPU's on-chip timer"},
        {"Common.Speed.CpuSpeed", 'i', 1, 10000,
         "CPU speed in percent (100 = 920,000 cycles a second)"},
        {"Common.Speed.TimerSpeed", 'i', 0, 15, "milliseconds taken off every 1/64 s slice"},
        {"Common.Directory.RootDirectory", 's', 0, 0, "host folder that is the device's drive b:"},
        {"Common.LCD.AfterImage", 'b', 0, 0, "after-image effect of the display"},
        {"Common.LCD.Antialias", 'b', 0, 0, "anti-aliased drawing"},
        {"Common.LCD.Expansion", 'i', 1, 8,
         "pixels per dot the device draws at, 1 to 8 (the zoom is View > Zoom)"},
        {"Common.LCD.AfterImageTime", 'i', 1, 255, "strength of the after-image"},
        {"Common.Lunet.useIso8859_1", 'b', 0, 0, "character-set flag handed to the host font"},
        {"Common.Log.Level", 'i', -1, 2,
         "lowest log level written (-1 trace, 0 info, 1 warning, 2 error)"},
        {"Common.Log.Type", 'i', 0, 2, "log output: 0 none, 1 standard error, 2 file"},
        {"Common.Log.File", 's', 0, 0, "log file for type 2"},
    };
    return all;
}

namespace {

QString settingKey(const char* key) {
    return QStringLiteral("%1/%2").arg(QLatin1String(Preferences::group), QLatin1String(key));
}

// The spelling has to match the one save() gives a check box, because the two texts are compared
// there.
std::string text(bool b) {
    return b ? "true" : "false";
}

// The value of key in options as text.
std::string valueOf(const Option& o, const std::string& key) {
    if (key == "Common.Misc.Sound")
        return text(o.get_enable_sound());
    if (key == "Common.Misc.WarnOddAccess")
        return text(o.get_warn_odd_access());
    if (key == "Common.Misc.CpuTimer")
        return text(o.get_enable_cpu_timer());
    if (key == "Common.Speed.CpuSpeed")
        return std::to_string(o.get_cpu_speed());
    if (key == "Common.Speed.TimerSpeed")
        return std::to_string(o.get_timer_speed());
    if (key == "Common.Directory.RootDirectory")
        return o.get_root_directory();
    if (key == "Common.LCD.AfterImage")
        return text(o.get_after_image());
    if (key == "Common.LCD.Antialias")
        return text(o.get_anti_alias());
    if (key == "Common.LCD.Expansion")
        return std::to_string(o.get_expansion());
    if (key == "Common.LCD.AfterImageTime")
        return std::to_string(o.get_ai_value());
    if (key == "Common.Lunet.useIso8859_1")
        return text(o.get_useIso8859_1());
    if (key == "Common.Log.Level")
        return std::to_string(o.get_log_level());
    if (key == "Common.Log.Type")
        return std::to_string(o.get_log_type());
    if (key == "Common.Log.File")
        return o.get_log_file();
    // An unknown key gives an empty text, which the constructor would show as an unchecked box, 0
    // (or the nearest allowed number) or an empty line.
    return {};
}

} // namespace

// The store is kept by reference and must outlive the dialog; shown is read during construction
// only.
Preferences::Preferences(const Option& shown, QSettings& store, QWidget* parent)
    : QDialog(parent), store(store) {
    setObjectName(QStringLiteral("Preferences"));
    setWindowTitle(tr("Preferences"));
    auto* form = new QFormLayout;
    form->addRow(new QLabel(tr("Device settings: option.cfg is read first, these over it, "
                               "--set over both. They take effect at the next start."),
                            this));
    for (const Setting& s : settings()) {
        const std::string value = valueOf(shown, s.key);
        QWidget* w = nullptr;
        if (s.type == 'b') {
            auto* box = new QCheckBox(this);
            box->setChecked(value == "true");
            w = box;
        } else if (s.type == 'i') {
            auto* spin = new QSpinBox(this);
            // The range goes first, because setValue clamps to the range in force. A spin box
            // starts with 0 to 99, so a CPU speed of 100 set before this line would end up as 99.
            spin->setRange(s.minimum, s.maximum);
            spin->setValue(std::atoi(value.c_str()));
            w = spin;
        } else {
            // Option's strings are taken as text in the locale's encoding; save() turns them back
            // the same way, so an untouched path compares equal.
            auto* line = new QLineEdit(QString::fromLocal8Bit(value.c_str()), this);
            line->setMinimumWidth(260);
            w = line;
        }
        w->setObjectName(QString::fromLatin1(s.key));
        w->setToolTip(QString::fromLatin1(s.key));
        // save() looks each table key up with at(), which throws when a field is not entered here.
        fields[s.key] = w;
        auto* row = new QVBoxLayout;
        row->setSpacing(0);
        row->addWidget(w);
        // The meaning is escaped because the label is rich text and a meaning may hold markup
        // characters, as the one with "View > Zoom" does.
        auto* meaning = new QLabel(
            QStringLiteral("<small>%1</small>").arg(QString::fromLatin1(s.meaning).toHtmlEscaped()),
            this);
        row->addWidget(meaning);
        // Drops the part before the first dot: Common.LCD.Expansion is labelled LCD.Expansion.
        form->addRow(QString::fromLatin1(s.key).section(QLatin1Char('.'), 1), row);
    }
    auto* volume = new QSlider(Qt::Horizontal, this);
    volume->setObjectName(QLatin1String(volumeKey));
    volume->setRange(0, 100);
    volume->setValue(store.value(QLatin1String(volumeKey), 100).toInt());
    fields[volumeKey] = volume;
    form->addRow(tr("Sound volume"), volume);
    // The desktop's save states, in effect at once.
    auto* resume = new QCheckBox(tr("Keep the state when the window closes and offer it when "
                                    "the program starts next"),
                                 this);
    resume->setObjectName(QLatin1String(StateMenu::resumeKey));
    resume->setChecked(store.value(QLatin1String(StateMenu::resumeKey), true).toBool());
    fields[StateMenu::resumeKey] = resume;
    form->addRow(tr("Continue where I left off"), resume);
    auto* rewind = new QCheckBox(tr("Keep states to go back to while Backspace is held"), this);
    rewind->setObjectName(QLatin1String(StateMenu::rewindKey));
    rewind->setChecked(store.value(QLatin1String(StateMenu::rewindKey), true).toBool());
    fields[StateMenu::rewindKey] = rewind;
    form->addRow(tr("Rewind"), rewind);
    auto* budget = new QSpinBox(this);
    budget->setObjectName(QLatin1String(StateMenu::budgetKey));
    budget->setRange(1, StateMenu::maxBudgetMiB);
    budget->setSuffix(tr(" MiB"));
    budget->setValue(
        store.value(QLatin1String(StateMenu::budgetKey), StateMenu::defaultBudgetMiB).toInt());
    fields[StateMenu::budgetKey] = budget;
    form->addRow(tr("Rewind memory"), budget);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK just closes the dialog as accepted. Nothing reaches the store until the caller runs
    // save(), so Cancel needs no undoing.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* inner = new QWidget(this);
    inner->setLayout(form);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(buttons);
    resize(560, 640);
}

QWidget* Preferences::field(const std::string& key) const {
    const auto it = fields.find(key);
    return it == fields.end() ? nullptr : it->second;
}

// fromFile must hold the option file's values without the stored ones or --set; otherwise a stored
// value would equal itself and be removed.
void Preferences::save(const Option& fromFile) {
    for (const Setting& s : settings()) {
        QWidget* w = fields.at(s.key);
        std::string value;
        if (auto* box = qobject_cast<QCheckBox*>(w)) {
            value = box->isChecked() ? "true" : "false";
        } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            value = std::to_string(spin->value());
        } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
            value = line->text().toLocal8Bit().toStdString();
        }
        // With 100 in the file, a CPU speed of 150 is stored, and setting it back to 100 removes
        // the key, so the file decides again.
        if (value == valueOf(fromFile, s.key)) {
            store.remove(settingKey(s.key));
        } else {
            store.setValue(settingKey(s.key), QString::fromLocal8Bit(value.c_str()));
        }
    }
    // The volume and the values below have no counterpart in the option file, so they are written
    // without a comparison.
    store.setValue(QLatin1String(volumeKey), qobject_cast<QSlider*>(fields.at(volumeKey))->value());
    for (const char* key : {StateMenu::resumeKey, StateMenu::rewindKey}) {
        store.setValue(QLatin1String(key), qobject_cast<QCheckBox*>(fields.at(key))->isChecked());
    }
    store.setValue(QLatin1String(StateMenu::budgetKey),
                   qobject_cast<QSpinBox*>(fields.at(StateMenu::budgetKey))->value());
}

void Preferences::apply(const QSettings& store, Option& options,
                        const std::vector<std::string>& keep) {
    for (const Setting& s : settings()) {
        // The key must match exactly, in the table's spelling, for the command line's value to
        // stay.
        if (std::find(keep.begin(), keep.end(), s.key) != keep.end()) {
            continue;
        }
        const QString key = settingKey(s.key);
        if (store.contains(key)) {
            const QByteArray value = store.value(key).toString().toLocal8Bit();
            // The value is tried on a copy first, so whatever a refused value does to an Option
            // stays in the copy.
            Option probe = options;
            if (probe.overrideValue(s.key, value.constData()) == Option::OverrideResult::Set) {
                options.overrideValue(s.key, value.constData());
            }
        }
    }
}
