#include "ravuz/fdmgr.h"

FDMgr::~FDMgr() {
    closeAll();
}

int FDMgr::addFD(File fp) {
    if (fp == nullptr) {
        return -1;
    }
    for (unsigned tries = 0; tries <= 0xFFFF; ++tries) {
        const unsigned short handle = fdno++;
        if (files.find(handle) == files.end()) {
            files.emplace(handle, Entry{std::move(fp), false});
            return handle;
        }
    }
    return -1;
}

std::FILE* FDMgr::getFP(unsigned short handle) const {
    const auto it = files.find(handle);
    return it != files.end() ? it->second.fp.get() : nullptr;
}

bool FDMgr::delFD(unsigned short handle) {
    const auto it = files.find(handle);
    if (it == files.end()) {
        return false;
    }
    std::FILE* fp = it->second.fp.release();
    files.erase(it);
    return std::fclose(fp) == 0;
}

bool FDMgr::lastWasRead(unsigned short handle) const {
    const auto it = files.find(handle);
    return it != files.end() && it->second.lastRead;
}

void FDMgr::setLastWasRead(unsigned short handle, bool read) {
    const auto it = files.find(handle);
    if (it != files.end()) {
        it->second.lastRead = read;
    }
}

void FDMgr::flushAll() {
    for (auto& [handle, entry] : files) {
        std::fflush(entry.fp.get());
    }
}

void FDMgr::closeAll() {
    files.clear();
}
