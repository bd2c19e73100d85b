/*
 * Owns the settings and mirrors them in a key-to-text list, the form in which they go to and from
 * a file. load fills the list from the file and then hands its texts to the items; save writes the
 * list alone, so a value changed through a setter reaches the file only after syncToOptionList.
 * Loading, copying and overriding walk the items through their text form. The typed getters and
 * setters go straight to one item and leave the list as it is.
 */
#include "option/option.h"

#include "option/item/optionbool.h"
#include "option/item/optionint.h"
#include "option/item/optionstring.h"

#include <cassert>
#include <cstdio>
#include <cstring>

Option::Option()
    : warnOddAccess(std::make_unique<OptionBool>("Common.Misc.WarnOddAccess", false)),
      enableSound(std::make_unique<OptionBool>("Common.Misc.Sound", false)),
      enableCpuTimer(std::make_unique<OptionBool>("Common.Misc.CpuTimer", false)),
      cpuSpeed(std::make_unique<OptionInt>("Common.Speed.CpuSpeed", 100)),
      timerSpeed(std::make_unique<OptionInt>("Common.Speed.TimerSpeed", 0)),
      rootDirectory(std::make_unique<OptionString>("Common.Directory.RootDirectory", "")),
      afterImage(std::make_unique<OptionBool>("Common.LCD.AfterImage", true)),
      antiAlias(std::make_unique<OptionBool>("Common.LCD.Antialias", true)),
      expansion(std::make_unique<OptionInt>("Common.LCD.Expansion", 2)),
      aiValue(std::make_unique<OptionInt>("Common.LCD.AfterImageTime", 8)),
      useIso8859_1(std::make_unique<OptionBool>("Common.Lunet.useIso8859_1", false)),
      logLevel(std::make_unique<OptionInt>("Common.Log.Level", 0)),
      logType(std::make_unique<OptionInt>("Common.Log.Type", 0)),
      logFile(std::make_unique<OptionString>("Common.Log.File", "")) {
    // The list holds plain pointers to what the members own, and each goes to the front, so walks
    // run from logFile back to warnOddAccess. An item not registered here would still answer its
    // getter but would be skipped by loading, copying and overriding.
    addOptionItem(warnOddAccess.get());
    addOptionItem(enableSound.get());
    addOptionItem(enableCpuTimer.get());
    addOptionItem(cpuSpeed.get());
    addOptionItem(timerSpeed.get());
    addOptionItem(rootDirectory.get());
    addOptionItem(afterImage.get());
    addOptionItem(antiAlias.get());
    addOptionItem(expansion.get());
    addOptionItem(aiValue.get());
    addOptionItem(useIso8859_1.get());
    addOptionItem(logLevel.get());
    addOptionItem(logType.get());
    addOptionItem(logFile.get());
}

Option::~Option() = default;

// Delegating first gives this object its own items and its own pointers to them, so the assignment
// has something to write into.
Option::Option(const Option& other) : Option() {
    *this = other;
}

Option& Option::operator=(const Option& other) {
    if (this == &other) {
        return *this;
    }
    // Both lists hold the same fourteen items in the same order.
    auto from = other.items.begin();
    // Values travel as text, so each item must be able to parse what its own kind writes. from
    // advances without an end check, which relies on the one constructor having filled both lists.
    for (OptionItem* item : items) {
        item->setValueString((*from++)->getValueString().c_str());
    }
    // Copied separately because setting an item does not touch the list; where an item and its
    // entry differ in other, they differ here too.
    optionList = other.optionList;
    return *this;
}

void Option::addOptionItem(OptionItem* item) {
    assert(item && "option/option");
    items.push_front(item);
}

bool Option::load(const char* filename) {
    assert(filename && "option/option");
    // When the file cannot be opened the list stays as it was, and the sync still runs. Keys
    // already listed keep their text, so after one load a second file changes no setting.
    optionList.load(filename);
    syncFromOptionList();
    return true;
}

bool Option::save(const char* filename) {
    assert(filename && "option/option");
    optionList.save(filename);
    return true;
}

void Option::syncFromOptionList() {
    for (OptionItem* item : items) {
        const char* key = item->getKeyString();
        // A line "Common.Log.File=" gives an empty text, not null, so it is parsed instead of
        // being replaced by the current value.
        if (const char* value = optionList.getOptionValue(key)) {
            // A bad value does not stop the loop, and the list keeps the text as read, so save
            // writes it back.
            if (!item->setValueString(value)) {
                std::fprintf(stderr, "Warning, parse error option=%s, value=%s\n", key, value);
            }
        } else {
            // Whole text, so a long value is never cut on its way into the list.
            optionList.addOption(key, item->getValueString().c_str());
        }
    }
}

void Option::syncToOptionList() {
    for (const OptionItem* item : items) {
        // Absent keys are skipped, so with a list that was never filled this changes nothing;
        // syncFromOptionList is what puts every key in.
        optionList.setOptionValue(item->getKeyString(), item->getValueString().c_str());
    }
}

Option::OverrideResult Option::overrideValue(const char* key, const char* value) {
    assert(key && value && "option/option");
    for (OptionItem* item : items) {
        if (std::strcmp(item->getKeyString(), key) != 0) {
            continue;
        }
        const bool parsed = item->setValueString(value);
        // addOption acts only on an absent key and setOptionValue only on a present one, so
        // together they store the text in both cases, even when it did not parse.
        optionList.addOption(key, value);
        optionList.setOptionValue(key, value);
        return parsed ? OverrideResult::Set : OverrideResult::BadValue;
    }
    return OverrideResult::UnknownKey;
}

bool Option::get_warn_odd_access() const {
    return warnOddAccess->getBoolValue();
}
void Option::set_warn_odd_access(bool value) {
    warnOddAccess->setBoolValue(value);
}
bool Option::get_enable_sound() const {
    return enableSound->getBoolValue();
}
void Option::set_enable_sound(bool value) {
    enableSound->setBoolValue(value);
}
bool Option::get_enable_cpu_timer() const {
    return enableCpuTimer->getBoolValue();
}
void Option::set_enable_cpu_timer(bool value) {
    enableCpuTimer->setBoolValue(value);
}
int Option::get_cpu_speed() const {
    return cpuSpeed->getIntValue();
}
void Option::set_cpu_speed(int value) {
    cpuSpeed->setIntValue(value);
}
int Option::get_timer_speed() const {
    return timerSpeed->getIntValue();
}
void Option::set_timer_speed(int value) {
    timerSpeed->setIntValue(value);
}
// The pointer belongs to the item and may dangle once its text changes; it is null when null was
// set.
const char* Option::get_root_directory() const {
    return rootDirectory->getStringValue();
}
void Option::set_root_directory(const char* value) {
    rootDirectory->setStringValue(value);
}
bool Option::get_after_image() const {
    return afterImage->getBoolValue();
}
void Option::set_after_image(bool value) {
    afterImage->setBoolValue(value);
}
bool Option::get_anti_alias() const {
    return antiAlias->getBoolValue();
}
void Option::set_anti_alias(bool value) {
    antiAlias->setBoolValue(value);
}
int Option::get_expansion() const {
    return expansion->getIntValue();
}
void Option::set_expansion(int value) {
    expansion->setIntValue(value);
}
int Option::get_ai_value() const {
    return aiValue->getIntValue();
}
void Option::set_ai_value(int value) {
    aiValue->setIntValue(value);
}
bool Option::get_useIso8859_1() const {
    return useIso8859_1->getBoolValue();
}
void Option::set_useIso8859_1(bool value) {
    useIso8859_1->setBoolValue(value);
}
int Option::get_log_level() const {
    return logLevel->getIntValue();
}
void Option::set_log_level(int value) {
    logLevel->setIntValue(value);
}
int Option::get_log_type() const {
    return logType->getIntValue();
}
void Option::set_log_type(int value) {
    logType->setIntValue(value);
}
const char* Option::get_log_file() const {
    return logFile->getStringValue();
}
void Option::set_log_file(const char* value) {
    logFile->setStringValue(value);
}
