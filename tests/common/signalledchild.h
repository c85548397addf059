#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// For a child that is ended by a signal in the middle of the Firebird engine's work: under
// the address sanitizer its leak check at exit is left out, because LeakSanitizer's own
// thread tracer crashes there (the engine's threads are being taken down) and turns the exit
// status the test checks into 1. Every other process keeps its leak check.
inline void withoutLeakCheckAtExit(QProcess& process) {
    QProcessEnvironment environment = process.processEnvironment();
    if (environment.isEmpty())
        environment = QProcessEnvironment::systemEnvironment();
    const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       options.isEmpty() ? QStringLiteral("detect_leaks=0")
                                         : options + QStringLiteral(":detect_leaks=0"));
    process.setProcessEnvironment(environment);
}
