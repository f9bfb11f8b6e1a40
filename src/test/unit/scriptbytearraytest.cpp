/*
 * Runs short scripts in a QScriptEngine whose global ByteArray is the constructor a ByteArrayClass
 * hands out, and compares the text a script ends in with the text expected. The fixture registers
 * the constructor before a test body runs; eval executes code and reports uncaught exceptions, and
 * evalText turns its result into text. The cases of one test share an engine and its globals,
 * while another test gets a new fixture.
 */
#include <gtest/gtest.h>

#include <QScriptEngine>
#include <QScriptValue>

#include "bytearray/bytearrayclass.h"

namespace {

// A script engine whose "ByteArray" is the class under test.
class ScriptByteArrayTest : public testing::Test {
  protected:
    ScriptByteArrayTest()
            : m_pClass(new ByteArrayClass(&m_engine)) {
        m_engine.globalObject().setProperty("ByteArray", m_pClass->constructorFunction());
    }

    // evaluate returns the exception itself when a script throws, so result.toString() puts the
    // error's text in the failure message. The test goes on, and the caller still gets that value.
    QScriptValue eval(const QString& code) {
        QScriptValue result = m_engine.evaluate(code);
        EXPECT_FALSE(m_engine.hasUncaughtException())
                << qPrintable(code) << ": " << qPrintable(result.toString());
        return result;
    }
    QString evalText(const QString& code) {
        return eval(code).toString();
    }

    // Declared before m_pClass because members are initialised in this order and ByteArrayClass is
    // given the engine's address.
    QScriptEngine m_engine;
    ByteArrayClass* m_pClass; // child of m_engine
};

TEST_F(ScriptByteArrayTest, ConstructionGivesZeroedBytesOrCopies) {
    // The ':' makes the rest of the sum text, so four zero bytes show as "0000" rather than adding
    // up to 0. The last case writes 9 to the copy and still finds 7 in the source.
    const struct {
        const char* code;
        const char* expected;
    } cases[] = {
            {"var a = new ByteArray(4); a.length + ':' + a[0] + a[1] + a[2] + a[3]", "4:0000"},
            {"var a = ByteArray(4); a.length + ':' + a[3]", "4:0"},
            {"new ByteArray().length", "0"},
            {"new ByteArray(-3).length", "0"},
            {"var s = new ByteArray(2); s[0] = 7; var c = new ByteArray(s); c[0] = 9; "
             "s[0] + ',' + c[0] + ',' + c.length",
                    "7,9,2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QString(c.expected), evalText(c.code)) << c.code;
    }
}

TEST_F(ScriptByteArrayTest, GrowthZeroFillsNewBytes) {
    // Dirty the heap so that unset bytes would likely show.
    eval("var junk = new ByteArray(64); for (var i = 0; i < 64; i++) { junk[i] = 0xAB; }");
    // Writing a[5] in an array of 2 makes the length 6 and leaves indexes 2 to 4 to be filled. In
    // the second case bytes read as 0 to 255 and cannot cancel out, so a sum of 0 proves them
    // zero. The third adds numbers: 5 + 0 + 0.
    const struct {
        const char* code;
        const char* expected;
    } cases[] = {
            {"var a = new ByteArray(2); a[0] = 1; a[1] = 2; a[5] = 6; "
             "a.length + ':' + a[0] + a[1] + a[2] + a[3] + a[4] + a[5]",
                    "6:120006"},
            {"var b = new ByteArray(1); b[0] = 255; b.length = 40; "
             "var s = 0; for (var i = 1; i < 40; i++) { s += b[i]; } b[0] + ':' + s",
                    "255:0"},
            {"var c = new ByteArray(3); c[0] = 5; c.length = 1; c.length = 3; c[0] + c[1] + c[2]", "5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QString(c.expected), evalText(c.code)) << c.code;
    }
}

TEST_F(ScriptByteArrayTest, IndexAccessAndLength) {
    // A stored number keeps its lowest eight bits: 300 - 256 is 44, and -2 + 256 is 254. Index -1
    // is no byte index, so it becomes an ordinary property and the length stays 2.
    const struct {
        const char* code;
        const char* expected;
    } cases[] = {
            {"var a = new ByteArray(2); String(a[2])", "undefined"},
            {"var a = new ByteArray(2); a[-1] = 9; a.length + ':' + a[0] + a[1] + ':' + a['-1']",
                    "2:00:9"},
            {"var a = new ByteArray(1); a[0] = 300; a[0]", "44"},
            {"var a = new ByteArray(1); a[0] = -2; a[0]", "254"},
            {"var a = new ByteArray(1); a[0] = 256; a[0]", "0"},
            {"var a = new ByteArray(5); a.length = 2; a.length", "2"},
            {"var a = new ByteArray(5); a.length = 0; a.length", "0"},
            {"var a = new ByteArray(5); a.length = -4; a.length", "0"},
            {"var a = new ByteArray(2); (delete a[0]) + ',' + (delete a.length) + ',' + a.length",
                    "false,false,2"},
            {"var a = new ByteArray(3); var names = []; for (var k in a) { names.push(k); } "
             "names.join(',')",
                    "0,1,2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QString(c.expected), evalText(c.code)) << c.code;
    }
}

TEST_F(ScriptByteArrayTest, PrototypeMethods) {
    // remove works in place and returns the same object, while mid returns a new one.
    // toLatin1String ends at the first zero byte, so 65, 0, 66 gives "A". equals takes 5, which is
    // no ByteArray, as empty.
    const struct {
        const char* code;
        const char* expected;
    } cases[] = {
            {"var a = new ByteArray(3); a[0] = 1; a[1] = 2; a[2] = 3; "
             "var r = a.remove(0, 1); (r === a) + ':' + a.length + ':' + a[0]",
                    "true:2:2"},
            {"var a = new ByteArray(3); a[0] = 1; a[1] = 2; a[2] = 3; var m = a.mid(1); "
             "(m === a) + ':' + m.length + ':' + m[0] + m[1]",
                    "false:2:23"},
            {"var a = new ByteArray(3); a[0] = 65; a[1] = 0; a[2] = 66; a.toLatin1String()", "A"},
            {"var a = new ByteArray(3); a[0] = 1; a[1] = 2; a[2] = 3; a.left(2).length + ',' + "
             "a.right(1)[0] + ',' + a.mid(1, 1)[0]",
                    "2,3,2"},
            {"var a = new ByteArray(3); a.chop(1); var b = new ByteArray(4); b.truncate(1); "
             "a.length + ',' + b.length",
                    "2,1"},
            {"var a = new ByteArray(2); var b = new ByteArray(2); var c = new ByteArray(3); "
             "a.equals(b) + ',' + a.equals(c) + ',' + new ByteArray(0).equals(5)",
                    "true,false,true"},
            {"var a = new ByteArray(3); a[0] = 77; a[1] = 97; a[2] = 110; a.toBase64().toLatin1String()",
                    "TWFu"},
            {"var a = new ByteArray(2); a[0] = 97; a[1] = 66; "
             "a.toUpper().toLatin1String() + a.toLower().toLatin1String()",
                    "ABab"},
            {"var a = new ByteArray(4); a[0] = 32; a[1] = 120; a[2] = 32; a[3] = 32; "
             "a.trimmed().length + ',' + a.simplified().length",
                    "1,1"},
            {"typeof new ByteArray(1).hasOwnProperty", "function"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QString(c.expected), evalText(c.code)) << c.code;
    }
}

TEST_F(ScriptByteArrayTest, ConversionToAndFromQByteArray) {
    const QByteArray bytes("\x01\xFF\x10", 3);
    QScriptValue value = m_engine.toScriptValue(bytes);
    m_engine.globalObject().setProperty("given", value);
    EXPECT_EQ(QString("3:1,255,16:true"),
            evalText("given.length + ':' + given[0] + ',' + given[1] + ',' + given[2] + ':' + "
                     "(given instanceof ByteArray)"));

    // Index 3 is one past the end, so the write extends the array to 4 bytes. value and the global
    // given refer to one script object, so casting value sees the script's writes.
    eval("given[1] = 2; given[3] = 4;");
    EXPECT_EQ(QByteArray("\x01\x02\x10\x04", 4), qscriptvalue_cast<QByteArray>(value));
    // Independent of the source.
    EXPECT_EQ(QByteArray("\x01\xFF\x10", 3), bytes);
    // A value that is no ByteArray converts to nothing.
    EXPECT_TRUE(qscriptvalue_cast<QByteArray>(eval("({})")).isEmpty());
}

TEST_F(ScriptByteArrayTest, ConstructorWithoutItsClassGivesUndefined) {
    eval("var f = ByteArray; ");
    // The script holds this same function object as f, so clearing its data takes effect there. f
    // is called without new, which would replace an undefined result by an object.
    m_pClass->constructorFunction().setData(QScriptValue());
    EXPECT_TRUE(eval("f(3)").isUndefined());
}

} // namespace
