#include "script/regexsteps.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Past these the pattern is not measured (and so not run).
constexpr int kMaxInstructions = 20000;
constexpr size_t kMaxFrames = 2 * 1000 * 1000;
constexpr int kInfinite = -1;

using Range = std::pair<char16_t, char16_t>;

bool isLineTerminator(char16_t c) {
    return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
}

bool isWordChar(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The engine's \s.
const Range kSpaces[] = {{0x09, 0x0d}, {0x20, 0x20}, {0xa0, 0xa0}, {0x1680, 0x1680},
        {0x180e, 0x180e}, {0x2000, 0x200a}, {0x2028, 0x2029}, {0x202f, 0x202f},
        {0x205f, 0x205f}, {0x3000, 0x3000}};
const Range kDigits[] = {{'0', '9'}};
const Range kWords[] = {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};
const Range kNotLine[] = {{'\n', '\n'}, {'\r', '\r'}, {0x2028, 0x2029}};

// The other cases of a character as the engine matches them without case:
// none that leads from outside ASCII into it.
void addCases(char16_t c, std::vector<Range>* pRanges) {
    const QChar ch(c);
    for (const char16_t other : {static_cast<char16_t>(ch.toUpper().unicode()),
                 static_cast<char16_t>(ch.toLower().unicode())}) {
        if (other != c && !(c >= 0x80 && other < 0x80)) {
            pRanges->emplace_back(other, other);
        }
    }
}

class CharSet {
  public:
    void add(char16_t from, char16_t to) {
        m_ranges.emplace_back(from, to);
    }
    template <size_t N>
    void add(const Range (&ranges)[N], bool negated) {
        if (!negated) {
            m_ranges.insert(m_ranges.end(), ranges, ranges + N);
            return;
        }
        char16_t next = 0;
        for (const Range& range : ranges) {
            if (range.first > next) {
                m_ranges.emplace_back(next, range.first - 1);
            }
            next = range.second + 1;
        }
        m_ranges.emplace_back(next, 0xffff);
    }
    void setNegated(bool negated) {
        m_negated = negated;
    }
    // Sorted and merged, with the other cases when asked.
    void finish(bool ignoreCase) {
        if (ignoreCase) {
            std::vector<Range> cases;
            for (const Range& range : m_ranges) {
                for (int c = range.first; c <= range.second; ++c) {
                    addCases(static_cast<char16_t>(c), &cases);
                }
            }
            m_ranges.insert(m_ranges.end(), cases.begin(), cases.end());
        }
        std::sort(m_ranges.begin(), m_ranges.end());
        std::vector<Range> merged;
        for (const Range& range : m_ranges) {
            if (!merged.empty() && range.first <= merged.back().second + 1) {
                merged.back().second = std::max(merged.back().second, range.second);
            } else {
                merged.push_back(range);
            }
        }
        m_ranges.swap(merged);
    }
    bool contains(char16_t c) const {
        const auto it = std::upper_bound(m_ranges.begin(), m_ranges.end(), Range(c, 0xffff));
        const bool in = it != m_ranges.begin() && c <= std::prev(it)->second;
        return in != m_negated;
    }

  private:
    std::vector<Range> m_ranges;
    bool m_negated = false;
};

enum class Op {
    Char,     // a: set
    RepChar,  // a: set, b: min, c: max, greedy
    Split,    // a first, then b
    Jump,     // a
    Save,     // a: slot
    Mark,     // a: register, set to the position
    Progress, // a: register; where it was set, on to b: the loop ends
    Start,    // ^
    End,      // $
    Boundary, // \b; negated: \B
    BackRef,  // a: group
    Look,     // a: body, b: after; negated: (?!
    Match,
};

struct Instruction {
    Op op;
    int a = 0;
    int b = 0;
    int c = 0;
    bool flag = false; // greedy, negated
};

struct Node {
    enum class Kind { Empty, Set, Sequence, Alternatives, Group, Look, Repeat, Start, End,
        Boundary, BackRef };
    Kind kind = Kind::Empty;
    int value = -1; // set, group (-1: none), back reference
    int min = 0;
    int max = 0;
    bool flag = false; // greedy, negated
    std::vector<std::unique_ptr<Node>> children;
};

class Parser {
  public:
    Parser(const QString& pattern, bool ignoreCase)
            : m_pattern(pattern),
              m_ignoreCase(ignoreCase) {
        countGroups();
    }

    std::unique_ptr<Node> parse() {
        std::unique_ptr<Node> node = alternatives();
        if (m_pos < m_pattern.size()) {
            m_failed = true;
        }
        return node;
    }
    bool failed() const {
        return m_failed;
    }
    int groups() const {
        return m_groupCount;
    }
    std::vector<CharSet>& sets() {
        return m_sets;
    }

  private:
    void countGroups() {
        bool inClass = false;
        for (int i = 0; i < m_pattern.size(); ++i) {
            const QChar c = m_pattern.at(i);
            if (c == '\\') {
                ++i;
            } else if (c == '[') {
                inClass = true;
            } else if (c == ']') {
                inClass = false;
            } else if (c == '(' && !inClass &&
                    !(i + 1 < m_pattern.size() && m_pattern.at(i + 1) == '?')) {
                ++m_groupCount;
            }
        }
    }

    bool atEnd() const {
        return m_pos >= m_pattern.size();
    }
    char16_t peek(int offset = 0) const {
        return m_pos + offset < m_pattern.size() ? m_pattern.at(m_pos + offset).unicode() : 0;
    }

    std::unique_ptr<Node> alternatives() {
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Alternatives;
        node->children.push_back(sequence());
        while (!atEnd() && peek() == '|') {
            ++m_pos;
            node->children.push_back(sequence());
        }
        if (node->children.size() == 1) {
            return std::move(node->children.front());
        }
        return node;
    }

    std::unique_ptr<Node> sequence() {
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Sequence;
        while (!atEnd() && peek() != '|' && peek() != ')') {
            std::unique_ptr<Node> atom = term();
            if (m_failed) {
                return node;
            }
            node->children.push_back(quantified(std::move(atom)));
        }
        return node;
    }

    bool readNumber(int* pNumber) {
        if (!QChar(peek()).isDigit() || peek() > '9') {
            return false;
        }
        qint64 number = 0;
        while (peek() >= '0' && peek() <= '9') {
            number = std::min<qint64>(number * 10 + (peek() - '0'), 1 << 30);
            ++m_pos;
        }
        *pNumber = static_cast<int>(number);
        return true;
    }

    // {n}, {n,}, {n,m}; anything else leaves the "{" a character.
    bool braces(int* pMin, int* pMax) {
        const int start = m_pos;
        ++m_pos;
        if (readNumber(pMin)) {
            *pMax = *pMin;
            if (peek() == ',') {
                ++m_pos;
                *pMax = kInfinite;
                readNumber(pMax);
            }
            if (peek() == '}' && (*pMax == kInfinite || *pMax >= *pMin)) {
                ++m_pos;
                return true;
            }
        }
        m_pos = start;
        return false;
    }

    std::unique_ptr<Node> quantified(std::unique_ptr<Node> atom) {
        int min = 0;
        int max = kInfinite;
        switch (peek()) {
        case '*':
            ++m_pos;
            break;
        case '+':
            ++m_pos;
            min = 1;
            break;
        case '?':
            ++m_pos;
            max = 1;
            break;
        case '{':
            if (!braces(&min, &max)) {
                return atom;
            }
            break;
        default:
            return atom;
        }
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Repeat;
        node->min = min;
        node->max = max;
        node->flag = true;
        if (peek() == '?') {
            ++m_pos;
            node->flag = false;
        }
        node->children.push_back(std::move(atom));
        return node;
    }

    std::unique_ptr<Node> setNode(CharSet set) {
        set.finish(m_ignoreCase);
        m_sets.push_back(std::move(set));
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Set;
        node->value = static_cast<int>(m_sets.size()) - 1;
        return node;
    }

    std::unique_ptr<Node> character(char16_t c) {
        CharSet set;
        set.add(c, c);
        return setNode(std::move(set));
    }

    std::unique_ptr<Node> simple(Node::Kind kind, bool flag = false) {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->flag = flag;
        return node;
    }

    std::unique_ptr<Node> term() {
        const char16_t c = peek();
        ++m_pos;
        switch (c) {
        case '^':
            return simple(Node::Kind::Start);
        case '$':
            return simple(Node::Kind::End);
        case '.': {
            CharSet set;
            set.add(kNotLine, true);
            return setNode(std::move(set));
        }
        case '[':
            return characterClass();
        case '(':
            return group();
        case '\\':
            return escape();
        default:
            return character(c);
        }
    }

    std::unique_ptr<Node> group() {
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Group;
        if (peek() == '?') {
            const char16_t kind = peek(1);
            if (kind != ':' && kind != '=' && kind != '!') {
                m_failed = true;
                return node;
            }
            m_pos += 2;
            if (kind != ':') {
                node->kind = Node::Kind::Look;
                node->flag = kind == '!';
            }
        } else {
            node->value = m_nextGroup++;
        }
        node->children.push_back(alternatives());
        if (peek() != ')') {
            m_failed = true;
            return node;
        }
        ++m_pos;
        return node;
    }

    // The character of \x.., \u.... or \c., or 0 with the position left
    // when it is none.
    bool codeEscape(char16_t kind, char16_t* pChar) {
        const int digits = kind == 'x' ? 2 : 4;
        int value = 0;
        for (int i = 0; i < digits; ++i) {
            const int digit = QChar(peek(i)).isDigit() && peek(i) <= '9'
                    ? peek(i) - '0'
                    : (peek(i) >= 'a' && peek(i) <= 'f'
                                      ? peek(i) - 'a' + 10
                                      : (peek(i) >= 'A' && peek(i) <= 'F' ? peek(i) - 'A' + 10
                                                                          : -1));
            if (digit < 0) {
                return false;
            }
            value = value * 16 + digit;
        }
        m_pos += digits;
        *pChar = static_cast<char16_t>(value);
        return true;
    }

    // An escape that stands for one character; false for the class escapes.
    bool characterEscape(char16_t c, char16_t* pChar) {
        switch (c) {
        case 't':
            *pChar = '\t';
            return true;
        case 'n':
            *pChar = '\n';
            return true;
        case 'v':
            *pChar = '\v';
            return true;
        case 'f':
            *pChar = '\f';
            return true;
        case 'r':
            *pChar = '\r';
            return true;
        case 'c':
            if ((peek() >= 'a' && peek() <= 'z') || (peek() >= 'A' && peek() <= 'Z')) {
                *pChar = peek() % 32;
                ++m_pos;
            } else {
                *pChar = '\\';
                --m_pos;
            }
            return true;
        case 'x':
        case 'u':
            if (!codeEscape(c, pChar)) {
                *pChar = c;
            }
            return true;
        case '0':
            *pChar = 0;
            octal(pChar);
            return true;
        default:
            *pChar = c;
            return true;
        }
    }

    void octal(char16_t* pChar) {
        int value = *pChar;
        for (int i = 0; i < 2 && peek() >= '0' && peek() <= '7' && value * 8 + (peek() - '0') <= 0377;
                ++i) {
            value = value * 8 + (peek() - '0');
            ++m_pos;
        }
        *pChar = static_cast<char16_t>(value);
    }

    // \d \D \s \S \w \W into the set; false for other escapes.
    bool classEscape(char16_t c, CharSet* pSet) {
        switch (c) {
        case 'd':
        case 'D':
            pSet->add(kDigits, c == 'D');
            return true;
        case 's':
        case 'S':
            pSet->add(kSpaces, c == 'S');
            return true;
        case 'w':
        case 'W':
            pSet->add(kWords, c == 'W');
            return true;
        default:
            return false;
        }
    }

    std::unique_ptr<Node> escape() {
        if (atEnd()) {
            return character('\\');
        }
        const char16_t c = peek();
        ++m_pos;
        if (c == 'b' || c == 'B') {
            return simple(Node::Kind::Boundary, c == 'B');
        }
        CharSet set;
        if (classEscape(c, &set)) {
            return setNode(std::move(set));
        }
        if (c >= '1' && c <= '9') {
            --m_pos;
            const int start = m_pos;
            int number = 0;
            readNumber(&number);
            if (number <= m_groupCount) {
                auto node = std::make_unique<Node>();
                node->kind = Node::Kind::BackRef;
                node->value = number - 1;
                return node;
            }
            m_pos = start + 1;
            if (c >= '8') {
                // The engine reads \8 and \9 as a backslash and the digit.
                auto node = std::make_unique<Node>();
                node->kind = Node::Kind::Sequence;
                node->children.push_back(character('\\'));
                node->children.push_back(character(c));
                return node;
            }
            char16_t value = c - '0';
            octal(&value);
            return character(value);
        }
        char16_t value = 0;
        characterEscape(c, &value);
        return character(value);
    }

    // One member of a class: a character, or a class escape (then false).
    bool classAtom(CharSet* pSet, char16_t* pChar) {
        const char16_t c = peek();
        ++m_pos;
        if (c != '\\' || atEnd()) {
            *pChar = c;
            return true;
        }
        const char16_t e = peek();
        ++m_pos;
        if (classEscape(e, pSet)) {
            return false;
        }
        if (e == 'b') {
            *pChar = '\b';
        } else if (e >= '1' && e <= '7') {
            *pChar = e - '0';
            octal(pChar);
        } else {
            characterEscape(e, pChar);
        }
        return true;
    }

    std::unique_ptr<Node> characterClass() {
        CharSet set;
        if (peek() == '^') {
            ++m_pos;
            set.setNegated(true);
        }
        while (!atEnd() && peek() != ']') {
            char16_t from = 0;
            if (!classAtom(&set, &from)) {
                continue;
            }
            if (peek() == '-' && peek(1) != ']' && m_pos + 1 < m_pattern.size()) {
                const int dash = m_pos;
                ++m_pos;
                char16_t to = 0;
                CharSet escapes;
                if (classAtom(&escapes, &to) && to >= from) {
                    set.add(from, to);
                    continue;
                }
                // A class escape after the dash, or a range backwards: the
                // dash is a character.
                m_pos = dash;
            }
            set.add(from, from);
        }
        if (atEnd()) {
            m_failed = true;
            return simple(Node::Kind::Empty);
        }
        ++m_pos;
        return setNode(std::move(set));
    }

    const QString& m_pattern;
    const bool m_ignoreCase;
    int m_pos = 0;
    int m_groupCount = 0;
    int m_nextGroup = 0;
    bool m_failed = false;
    std::vector<CharSet> m_sets;
};

class Compiler {
  public:
    explicit Compiler(std::vector<Instruction>* pProgram)
            : m_program(*pProgram) {
    }

    bool compile(const Node& node) {
        compileNode(node);
        add({Op::Match});
        return !m_tooLarge;
    }
    int registers() const {
        return m_registers;
    }

  private:
    int here() const {
        return static_cast<int>(m_program.size());
    }
    int add(Instruction instruction) {
        if (here() >= kMaxInstructions) {
            m_tooLarge = true;
            return here() - 1;
        }
        m_program.push_back(instruction);
        return here() - 1;
    }

    void compileNode(const Node& node) {
        if (m_tooLarge) {
            return;
        }
        switch (node.kind) {
        case Node::Kind::Empty:
            return;
        case Node::Kind::Set:
            add({Op::Char, node.value});
            return;
        case Node::Kind::Sequence:
            for (const auto& pChild : node.children) {
                compileNode(*pChild);
            }
            return;
        case Node::Kind::Alternatives: {
            std::vector<int> jumps;
            for (size_t i = 0; i < node.children.size(); ++i) {
                int split = -1;
                if (i + 1 < node.children.size()) {
                    split = add({Op::Split});
                    m_program[split].a = here();
                }
                compileNode(*node.children[i]);
                if (i + 1 < node.children.size()) {
                    jumps.push_back(add({Op::Jump}));
                    m_program[split].b = here();
                }
            }
            for (const int jump : jumps) {
                m_program[jump].a = here();
            }
            return;
        }
        case Node::Kind::Group:
            if (node.value >= 0) {
                add({Op::Save, 2 * node.value});
            }
            compileNode(*node.children.front());
            if (node.value >= 0) {
                add({Op::Save, 2 * node.value + 1});
            }
            return;
        case Node::Kind::Look: {
            const int look = add({Op::Look});
            m_program[look].flag = node.flag;
            m_program[look].a = here();
            compileNode(*node.children.front());
            add({Op::Match});
            m_program[look].b = here();
            return;
        }
        case Node::Kind::Repeat:
            repeat(node);
            return;
        case Node::Kind::Start:
            add({Op::Start});
            return;
        case Node::Kind::End:
            add({Op::End});
            return;
        case Node::Kind::Boundary: {
            const int boundary = add({Op::Boundary});
            m_program[boundary].flag = node.flag;
            return;
        }
        case Node::Kind::BackRef:
            add({Op::BackRef, node.value});
            return;
        }
    }

    void repeat(const Node& node) {
        const Node& body = *node.children.front();
        if (body.kind == Node::Kind::Set) {
            Instruction instruction{Op::RepChar, body.value, node.min, node.max};
            instruction.flag = node.flag;
            add(instruction);
            return;
        }
        for (int i = 0; i < node.min && !m_tooLarge; ++i) {
            compileNode(body);
        }
        if (node.max == kInfinite) {
            const int loop = add({Op::Split});
            const int reg = m_registers++;
            m_program[loop].a = here();
            add({Op::Mark, reg});
            compileNode(body);
            const int progress = add({Op::Progress, reg});
            add({Op::Jump, loop});
            m_program[loop].b = here();
            m_program[progress].b = here();
            if (!node.flag) {
                std::swap(m_program[loop].a, m_program[loop].b);
            }
            return;
        }
        std::vector<int> splits;
        std::vector<int> progresses;
        for (int i = node.min; i < node.max && !m_tooLarge; ++i) {
            const int split = add({Op::Split});
            splits.push_back(split);
            const int reg = m_registers++;
            m_program[split].a = here();
            add({Op::Mark, reg});
            compileNode(body);
            progresses.push_back(add({Op::Progress, reg}));
        }
        for (const int progress : progresses) {
            m_program[progress].b = here();
        }
        for (const int split : splits) {
            m_program[split].b = here();
            if (!node.flag) {
                std::swap(m_program[split].a, m_program[split].b);
            }
        }
    }

    std::vector<Instruction>& m_program;
    int m_registers = 0;
    bool m_tooLarge = false;
};

class Machine {
  public:
    Machine(const std::vector<Instruction>& program,
            const std::vector<CharSet>& sets,
            int slotCount,
            const QString& text,
            bool ignoreCase,
            bool multiline,
            qint64 maxSteps)
            : m_program(program),
              m_sets(sets),
              m_text(reinterpret_cast<const char16_t*>(text.utf16())),
              m_size(text.size()),
              m_ignoreCase(ignoreCase),
              m_multiline(multiline),
              m_maxSteps(maxSteps),
              m_slots(slotCount, -1) {
    }

    // Whether the program matches at pos; the end of the match in *pEnd.
    bool attempt(int pos, int* pEnd) {
        std::fill(m_slots.begin(), m_slots.end(), -1);
        m_frames.clear();
        return run(0, pos, pEnd);
    }
    bool pastLimit() const {
        return m_steps > m_maxSteps;
    }
    qint64 steps() const {
        return m_steps;
    }

  private:
    enum class Kind { Branch, Restore, Greedy, Lazy };
    struct Frame {
        Kind kind;
        int pc;
        int a;
        int b;
    };

    bool step() {
        return ++m_steps <= m_maxSteps;
    }
    bool push(Frame frame) {
        if (m_frames.size() >= kMaxFrames) {
            m_steps = m_maxSteps + 1;
            return false;
        }
        m_frames.push_back(frame);
        return true;
    }
    void set(int slot, int value) {
        if (push({Kind::Restore, slot, m_slots[slot], 0})) {
            m_slots[slot] = value;
        }
    }
    bool inSet(int set, int pos) const {
        return pos < m_size && m_sets[set].contains(m_text[pos]);
    }
    bool sameText(int from, int to, int pos) const {
        if (to - from > m_size - pos) {
            return false;
        }
        for (int i = 0; i < to - from; ++i) {
            const QChar a(m_text[from + i]);
            const QChar b(m_text[pos + i]);
            if (a != b && !(m_ignoreCase && (a.toUpper() == b || a.toLower() == b))) {
                return false;
            }
        }
        return true;
    }

    // Drops the frames above base; keeping the captures, their restores.
    void unwind(size_t base, bool keepCaptures) {
        size_t kept = base;
        for (size_t i = base; i < m_frames.size(); ++i) {
            if (m_frames[i].kind != Kind::Restore) {
                continue;
            }
            if (keepCaptures) {
                m_frames[kept++] = m_frames[i];
            }
        }
        if (!keepCaptures) {
            for (size_t i = m_frames.size(); i > base; --i) {
                if (m_frames[i - 1].kind == Kind::Restore) {
                    m_slots[m_frames[i - 1].pc] = m_frames[i - 1].a;
                }
            }
        }
        m_frames.resize(kept);
    }

    // Backtracks from the frames above base; false when none is left.
    bool backtrack(size_t base, int* pPc, int* pPos) {
        while (m_frames.size() > base) {
            if (!step()) {
                return false;
            }
            Frame frame = m_frames.back();
            m_frames.pop_back();
            switch (frame.kind) {
            case Kind::Branch:
                *pPc = frame.pc;
                *pPos = frame.a;
                return true;
            case Kind::Restore:
                m_slots[frame.pc] = frame.a;
                break;
            case Kind::Greedy:
                // One character fewer.
                if (frame.b > frame.a) {
                    --frame.b;
                    push(frame);
                    *pPc = frame.pc + 1;
                    *pPos = frame.b;
                    return true;
                }
                break;
            case Kind::Lazy: {
                // One character more.
                const Instruction& repeat = m_program[frame.pc];
                if ((repeat.c == kInfinite || frame.b < repeat.c) && inSet(repeat.a, frame.a)) {
                    ++frame.a;
                    ++frame.b;
                    push(frame);
                    *pPc = frame.pc + 1;
                    *pPos = frame.a;
                    return true;
                }
                break;
            }
            }
        }
        return false;
    }

    bool run(int pc, int pos, int* pEnd) {
        const size_t base = m_frames.size();
        while (true) {
            if (!step()) {
                return false;
            }
            const Instruction& instruction = m_program[pc];
            bool ok = true;
            switch (instruction.op) {
            case Op::Char:
                ok = inSet(instruction.a, pos);
                ++pos;
                ++pc;
                break;
            case Op::RepChar: {
                int count = 0;
                const int max = instruction.c == kInfinite ? m_size - pos
                                                           : std::min(instruction.c, m_size - pos);
                const int wanted = instruction.flag ? max : instruction.b;
                while (count < wanted && inSet(instruction.a, pos + count)) {
                    ++count;
                    if (!step()) {
                        return false;
                    }
                }
                ok = count >= instruction.b;
                if (ok && instruction.flag) {
                    ok = push({Kind::Greedy, pc, pos + instruction.b, pos + count});
                    pos += count;
                } else if (ok) {
                    ok = push({Kind::Lazy, pc, pos + count, count});
                    pos += count;
                }
                ++pc;
                break;
            }
            case Op::Split:
                ok = push({Kind::Branch, instruction.b, pos, 0});
                pc = instruction.a;
                break;
            case Op::Jump:
                pc = instruction.a;
                break;
            case Op::Save:
                set(instruction.a, pos);
                ++pc;
                break;
            case Op::Mark:
                set(m_registerBase + instruction.a, pos);
                ++pc;
                break;
            case Op::Progress:
                // As the engine does it: an iteration that matched nothing
                // counts, and is the last.
                pc = m_slots[m_registerBase + instruction.a] == pos ? instruction.b : pc + 1;
                break;
            case Op::Start:
                ok = pos == 0 || (m_multiline && isLineTerminator(m_text[pos - 1]));
                ++pc;
                break;
            case Op::End:
                ok = pos == m_size || (m_multiline && isLineTerminator(m_text[pos]));
                ++pc;
                break;
            case Op::Boundary: {
                const bool before = pos > 0 && isWordChar(m_text[pos - 1]);
                const bool after = pos < m_size && isWordChar(m_text[pos]);
                ok = (before != after) != instruction.flag;
                ++pc;
                break;
            }
            case Op::BackRef: {
                const int from = m_slots[2 * instruction.a];
                const int to = m_slots[2 * instruction.a + 1];
                if (from >= 0 && to >= from) {
                    ok = sameText(from, to, pos);
                    pos += to - from;
                }
                ++pc;
                break;
            }
            case Op::Look: {
                int end = 0;
                const size_t lookBase = m_frames.size();
                const bool matched = run(instruction.a, pos, &end);
                if (pastLimit()) {
                    return false;
                }
                // Never entered again; what a negated one captured is undone.
                unwind(lookBase, !instruction.flag);
                ok = matched != instruction.flag;
                pc = instruction.b;
                break;
            }
            case Op::Match:
                *pEnd = pos;
                return true;
            }
            if (pastLimit()) {
                return false;
            }
            if (!ok && !backtrack(base, &pc, &pos)) {
                return false;
            }
        }
    }

  public:
    void setRegisterBase(int base) {
        m_registerBase = base;
    }

  private:
    const std::vector<Instruction>& m_program;
    const std::vector<CharSet>& m_sets;
    const char16_t* const m_text;
    const int m_size;
    const bool m_ignoreCase;
    const bool m_multiline;
    const qint64 m_maxSteps;
    qint64 m_steps = 0;
    int m_registerBase = 0;
    std::vector<int> m_slots; // captures, then the loops' registers
    std::vector<Frame> m_frames;
};

} // namespace

RegexSearch searchRegex(const QString& pattern,
        bool ignoreCase,
        bool multiline,
        const QString& text,
        int start,
        bool all,
        qint64 maxSteps) {
    RegexSearch search;
    Parser parser(pattern, ignoreCase);
    const std::unique_ptr<Node> pRoot = parser.parse();
    std::vector<Instruction> program;
    Compiler compiler(&program);
    if (parser.failed() || !compiler.compile(*pRoot)) {
        search.result = RegexSearch::Result::Unreadable;
        return search;
    }
    const int captureSlots = 2 * parser.groups();
    Machine machine(program,
            parser.sets(),
            captureSlots + compiler.registers(),
            text,
            ignoreCase,
            multiline,
            maxSteps);
    machine.setRegisterBase(captureSlots);
    for (int pos = std::max(0, start); pos <= text.size(); ++pos) {
        int end = 0;
        const bool matched = machine.attempt(pos, &end);
        if (machine.pastLimit()) {
            search.result = RegexSearch::Result::PastLimit;
            break;
        }
        if (!matched) {
            continue;
        }
        search.result = RegexSearch::Result::Match;
        search.matchStart = pos;
        search.matchEnd = end;
        if (!all) {
            break;
        }
        // The next search starts where this match ended, past an empty one.
        pos = end > pos ? end - 1 : pos;
    }
    search.steps = machine.steps();
    return search;
}
