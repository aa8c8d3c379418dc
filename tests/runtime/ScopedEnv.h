#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

// Sets an environment variable for one test and puts the old value back at the end.
class ScopedEnv {
public:
    ScopedEnv(const char* szName, const std::string& szValue) : szName(szName) {
        if (const char* szOld = getenv(szName)) {
            old = szOld;
        }
        setenv(szName, szValue.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old) {
            setenv(szName, old->c_str(), 1);
        } else {
            unsetenv(szName);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* szName;
    std::optional<std::string> old;
};
