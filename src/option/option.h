#pragma once

#include "option/optionlist.h"

#include <list>
#include <memory>

class OptionItem;
class OptionBool;
class OptionInt;
class OptionString;

// The fourteen settings with their keys, types and defaults; read once at start-up, then only read.
class Option {
public:
    Option();
    ~Option();
    // Copies take every setting's value and the list as read (a machine copies the loaded
    // settings it runs with).
    Option(const Option& other);
    Option& operator=(const Option& other);

    // Reads filename (missing file: defaults stay); always true.
    bool load(const char* filename);
    // Writes the list as read plus defaults; always true.
    bool save(const char* filename);
    // Every setting takes its value from the list; a value that does not parse is reported on
    // standard error. Settings the list lacks are added to it with their current value.
    void syncFromOptionList();
    // The list takes the current value of every setting it holds.
    void syncToOptionList();

    enum class OverrideResult { Set, UnknownKey, BadValue };
    // One setting given from outside the file (a command line's KEY=VALUE), parsed as the
    // file's values are; the list follows. An unknown key changes nothing; a value that does
    // not parse leaves what the parse left, as a line of the file would.
    OverrideResult overrideValue(const char* key, const char* value);

    bool get_warn_odd_access() const;
    void set_warn_odd_access(bool value);
    bool get_enable_sound() const;
    void set_enable_sound(bool value);
    bool get_enable_cpu_timer() const;
    void set_enable_cpu_timer(bool value);
    int get_cpu_speed() const;
    void set_cpu_speed(int value);
    int get_timer_speed() const;
    void set_timer_speed(int value);
    const char* get_root_directory() const;
    void set_root_directory(const char* value);
    bool get_after_image() const;
    void set_after_image(bool value);
    bool get_anti_alias() const;
    void set_anti_alias(bool value);
    int get_expansion() const;
    void set_expansion(int value);
    int get_ai_value() const;
    void set_ai_value(int value);
    bool get_useIso8859_1() const;
    void set_useIso8859_1(bool value);
    int get_log_level() const;
    void set_log_level(int value);
    int get_log_type() const;
    void set_log_type(int value);
    const char* get_log_file() const;
    void set_log_file(const char* value);

    OptionList& getOptionList() { return optionList; }
    const OptionList& getOptionList() const { return optionList; }

private:
    void addOptionItem(OptionItem* item);

    std::unique_ptr<OptionBool> warnOddAccess;
    std::unique_ptr<OptionBool> enableSound;
    std::unique_ptr<OptionBool> enableCpuTimer;
    std::unique_ptr<OptionInt> cpuSpeed;
    std::unique_ptr<OptionInt> timerSpeed;
    std::unique_ptr<OptionString> rootDirectory;
    std::unique_ptr<OptionBool> afterImage;
    std::unique_ptr<OptionBool> antiAlias;
    std::unique_ptr<OptionInt> expansion;
    std::unique_ptr<OptionInt> aiValue;
    std::unique_ptr<OptionBool> useIso8859_1;
    std::unique_ptr<OptionInt> logLevel;
    std::unique_ptr<OptionInt> logType;
    std::unique_ptr<OptionString> logFile;
    OptionList optionList;
    std::list<OptionItem*> items; // registered items, newest first; not owning
};
