// The preferences as read at start: the store's file and every reading Prefs makes of it.
#include "prefs/DefaultsStore.h"
#include "prefs/Prefs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

using namespace brelwick;

namespace {
QTemporaryDir* folder = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    // A damaged store is said once per input; thousands of lines only slow the run.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    folder = new QTemporaryDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile file(folder->filePath(QStringLiteral("defaults.json")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    DefaultsStore store(folder->path());
    const Prefs prefs(store);
    if (const auto values = DefaultsStore::parse(bytes)) {
        for (const QString& key : values->keys()) {
            store.objectForKey(key);
            store.integerForKey(key);
            store.boolForKey(key);
            store.dataForKey(key);
        }
    }
    if (prefs.lockKey())
        prefs.lockKey()->text();
    if (prefs.awakeKey())
        prefs.awakeKey()->text();
    return 0;
}
