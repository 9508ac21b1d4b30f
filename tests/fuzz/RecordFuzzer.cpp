// The password record's reader over any bytes: no crash, and what it accepts is usable.
#include "password/PasswordStore.h"

#include <cstdint>
#include <cstdlib>

using brelwick::PasswordStore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto record = PasswordStore::parseRecord(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!record)
        return 0;
    if (record->hash.size() != PasswordStore::kKeyLength || record->rounds < 1 ||
        record->rounds > PasswordStore::kMaxRounds)
        std::abort();
    return 0;
}
