#include "host/qt/preferences.h"
#include "option/option.h"
#include "support/tempdir.h"

#include <QCheckBox>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// option.cfg first, the desktop's stored preferences over it, the command line over both.
TEST(Preferences, StoredValuesGoOverOptionCfgAndTheCommandLineOverBoth) {
    TempDir dir;
    QSettings store(QString::fromStdString(dir.path("velmo.conf")), QSettings::IniFormat);
    store.setValue(QStringLiteral("device/Common.LCD.Expansion"), QStringLiteral("4"));
    store.setValue(QStringLiteral("device/Common.Misc.Sound"), QStringLiteral("true"));
    store.setValue(QStringLiteral("device/Common.Speed.CpuSpeed"), QStringLiteral("fast"));
    Option fromFile;
    fromFile.overrideValue("Common.LCD.Expansion", "3"); // as option.cfg said
    fromFile.overrideValue("Common.Speed.CpuSpeed", "150");

    Option options = fromFile;
    Preferences::apply(store, options);
    EXPECT_EQ(options.get_expansion(), 4);
    EXPECT_TRUE(options.get_enable_sound());
    EXPECT_EQ(options.get_cpu_speed(), 150); // a stored value that does not parse is left out

    Option withSet = fromFile;
    withSet.overrideValue("Common.LCD.Expansion", "5"); // --set
    Preferences::apply(store, withSet, {"Common.LCD.Expansion"});
    EXPECT_EQ(withSet.get_expansion(), 5);
    EXPECT_TRUE(withSet.get_enable_sound());
}

// Every setting has a field starting at the value in force; saving keeps only what differs
// from option.cfg, so option.cfg stays the base and is never written.
TEST(Preferences, EverySettingHasAFieldAndOnlyChangesAreStored) {
    TempDir dir;
    QSettings store(QString::fromStdString(dir.path("velmo.conf")), QSettings::IniFormat);
    store.setValue(QStringLiteral("device/Common.LCD.AfterImage"), QStringLiteral("false"));
    Option fromFile;
    fromFile.overrideValue("Common.LCD.Expansion", "3");
    Option shown = fromFile;
    Preferences::apply(store, shown);
    Preferences dialog(shown, store, nullptr);
    for (const Preferences::Setting& s : Preferences::settings()) {
        EXPECT_NE(dialog.field(s.key), nullptr) << s.key;
        EXPECT_NE(std::string(s.meaning), "") << s.key;
    }
    EXPECT_EQ(Preferences::settings().size(), 14u);
    auto* expansion = qobject_cast<QSpinBox*>(dialog.field("Common.LCD.Expansion"));
    ASSERT_NE(expansion, nullptr);
    EXPECT_EQ(expansion->value(), 3);
    EXPECT_EQ(expansion->minimum(), 1);
    EXPECT_EQ(expansion->maximum(), 8);
    auto* afterImage = qobject_cast<QCheckBox*>(dialog.field("Common.LCD.AfterImage"));
    ASSERT_NE(afterImage, nullptr);
    EXPECT_FALSE(afterImage->isChecked());

    expansion->setValue(6);
    afterImage->setChecked(true); // back to option.cfg's: no longer stored
    qobject_cast<QSlider*>(dialog.field(Preferences::volumeKey))->setValue(30);
    dialog.save(fromFile);
    EXPECT_EQ(store.value(QStringLiteral("device/Common.LCD.Expansion")).toString(),
              QStringLiteral("6"));
    EXPECT_FALSE(store.contains(QStringLiteral("device/Common.LCD.AfterImage")));
    EXPECT_FALSE(store.contains(QStringLiteral("device/Common.Misc.Sound")));
    EXPECT_EQ(store.value(QLatin1String(Preferences::volumeKey)).toInt(), 30);
}

} // namespace
