#pragma once

#include <gtest/gtest.h>

#include <QScriptEngine>
#include <QScriptValue>
#include <QString>

// Runs each script in one plain engine and, through run, in the watched
// engine: neither throws, and both give the same.
template<typename Scripts, typename Run>
void expectWhatAPlainEngineGives(const Scripts& scripts, QScriptEngine* pWatched, Run run) {
    QScriptEngine plain;
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        const QString program = QString::fromUtf8(script);
        const QScriptValue expected = plain.evaluate(program);
        ASSERT_FALSE(plain.hasUncaughtException())
                << plain.uncaughtException().toString().toStdString();
        const QScriptValue result = run(program);
        EXPECT_FALSE(pWatched->hasUncaughtException())
                << pWatched->uncaughtException().toString().toStdString();
        pWatched->clearExceptions();
        EXPECT_EQ(expected.toString().toStdString(), result.toString().toStdString());
    }
}
