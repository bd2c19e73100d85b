#pragma once

#include <QDialog>

#include <map>
#include <string>
#include <vector>

class Option;
class QSettings;
class QWidget;

// Edit > Preferences: every setting of option.cfg with its meaning and range. The values are
// kept in the desktop's own settings (group "device"), never in option.cfg, which is still
// read first; --set wins over both. They take effect at the next start, except the sound's
// volume, which the window applies at once.
class Preferences : public QDialog {
    Q_OBJECT
public:
    struct Setting {
        const char* key;
        char type;            // 'b' bool, 'i' int, 's' string
        int minimum, maximum; // ints only
        const char* meaning;
    };
    static const std::vector<Setting>& settings();
    static constexpr const char* group = "device";
    static constexpr const char* volumeKey = "sound/volume";

    // shown: the settings in force, as the fields start.
    Preferences(const Option& shown, QSettings& store, QWidget* parent);

    // Writes the fields to the store (only those that differ from option.cfg's value, so a
    // later change of option.cfg is not hidden).
    void save(const Option& fromFile);
    // The field of key, for tests.
    QWidget* field(const std::string& key) const;

    // The stored values over options (option.cfg's), but for the keys in keep (given on the
    // command line); a stored value that does not parse is left out.
    static void apply(const QSettings& store, Option& options,
                      const std::vector<std::string>& keep = {});

private:
    QSettings& store;
    std::map<std::string, QWidget*> fields;
};
