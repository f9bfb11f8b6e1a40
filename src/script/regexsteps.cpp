/*
 * Searches a text for a regular expression by backtracking, counting its steps so that a search
 * can be cut off. compileRegex() parses the pattern into a tree, flattens the tree into numbered
 * instructions and estimates how long a text may be before another engine's search could take too
 * long. searchRegex() then runs the instructions in one Machine from each start position in turn,
 * until a match, the end of the text or a limit. The compiled form is not changed by a search:
 * captures, loop registers, backtracking frames, the step count and remembered failures live in
 * the Machine.
 */
#include "script/regexsteps.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Past these the pattern is not run.
constexpr int kMaxInstructions = 20000;
// A frame is four ints, so this many take about 32 MB. A full stack ends the search just as too
// many steps do, see Machine::push().
constexpr size_t kMaxFrames = 2 * 1000 * 1000;
// Stands for "no upper bound" in a repeat. Counts read from a pattern are never negative, so it
// cannot be taken for one.
constexpr int kInfinite = -1;
// A search that took this many steps remembers from then on where it
// failed (see Machine): a search that backtracks over the same places
// again and again then fails there at once. Past kMaxMemoBits it does not.
constexpr qint64 kMemoAfterSteps = 4096;
// As bits this is 32 MB. It also keeps each bit number small enough for the int field of a Frame.
constexpr qint64 kMaxMemoBits = qint64{1} << 28;

using Range = std::pair<char16_t, char16_t>;

// The same four characters as in kNotLine, so in multiline mode ^ and $ look for just the
// characters that "." refuses.
bool isLineTerminator(char16_t c) {
    return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
}

// ASCII only, like kWords: \b sees a boundary between "e" and an accented letter.
bool isWordChar(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The engine's \s.
const Range kSpaces[] = {{0x09, 0x0d}, {0x20, 0x20}, {0xa0, 0xa0}, {0x1680, 0x1680},
        {0x180e, 0x180e}, {0x2000, 0x200a}, {0x2028, 0x2029}, {0x202f, 0x202f},
        {0x205f, 0x205f}, {0x3000, 0x3000}};
// Like the other tables here it must stay sorted, without overlaps and must end below 0xffff: the
// negated CharSet::add() walks the gaps between the ranges in one pass.
const Range kDigits[] = {{'0', '9'}};
const Range kWords[] = {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};
const Range kNotLine[] = {{'\n', '\n'}, {'\r', '\r'}, {0x2028, 0x2029}};

// The other cases of a character as the engine matches them without case:
// none that leads from outside ASCII into it.
void addCases(char16_t c, std::vector<Range>* pRanges) {
    const QChar ch(c);
    for (const char16_t other : {static_cast<char16_t>(ch.toUpper().unicode()),
                 static_cast<char16_t>(ch.toLower().unicode())}) {
        // So k also gets K, but the long s (0x17f), whose upper case is S, does not get S.
        if (other != c && !(c >= 0x80 && other < 0x80)) {
            pRanges->emplace_back(other, other);
        }
    }
}

// Ranges are gathered in any order with add(), then finish() must run once before contains() is
// asked, because the lookup is a binary search over sorted ranges that do not overlap. An empty
// set contains nothing; negated, it contains every character.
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
        // Adds the gaps between the ranges. For \D that is 0 to 0x2f and 0x3a to 0xffff. The
        // complement is stored as ranges rather than through m_negated, since in a class such as
        // [\D5] it concerns one member and not the whole set.
        char16_t next = 0;
        for (const Range& range : ranges) {
            if (range.first > next) {
                m_ranges.emplace_back(next, range.first - 1);
            }
            next = range.second + 1;
        }
        m_ranges.emplace_back(next, 0xffff);
    }
    // Takes effect only in contains(), after the other cases were added: [^a] without case
    // therefore refuses A too.
    void setNegated(bool negated) {
        m_negated = negated;
    }
    // Sorted and merged, with the other cases when asked.
    void finish(bool ignoreCase) {
        if (ignoreCase) {
            // Collected apart, because adding to m_ranges inside the loop would invalidate its
            // iterators.
            std::vector<Range> cases;
            for (const Range& range : m_ranges) {
                // The counter is an int: a char16_t would wrap after 0xffff and the loop over a
                // range that ends there would never stop.
                for (int c = range.first; c <= range.second; ++c) {
                    addCases(static_cast<char16_t>(c), &cases);
                }
            }
            m_ranges.insert(m_ranges.end(), cases.begin(), cases.end());
        }
        std::sort(m_ranges.begin(), m_ranges.end());
        std::vector<Range> merged;
        for (const Range& range : m_ranges) {
            // The + 1 also joins ranges that only touch, a-c and d-f into a-f. It is computed as
            // int, so 0xffff + 1 does not wrap to 0.
            if (!merged.empty() && range.first <= merged.back().second + 1) {
                merged.back().second = std::max(merged.back().second, range.second);
            } else {
                merged.push_back(range);
            }
        }
        m_ranges.swap(merged);
    }
    bool contains(char16_t c) const {
        // Finds the first range that starts after c, so only the one before it can hold c. With
        // 0-9 and a-z, "5" finds a-z and is then compared with the end of 0-9.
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

// What a, b and c mean depends on op, as listed there. Jump targets are absolute indexes into the
// program, often filled in only once the code they lead to has been placed.
struct Instruction {
    Op op;
    int a = 0;
    int b = 0;
    int c = 0;
    bool flag = false; // greedy, negated
};

// Repeat, Group and Look have their one child in front; Sequence and Alternatives have a list. A
// set is held by its index in Parser::sets(), so the tree is of use only together with those.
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

// Recursive descent: alternatives() calls sequence(), which calls term() and quantified(), and
// group() leads back to alternatives(). m_failed makes them all return early, and the tree is then
// incomplete and must not be compiled. The pattern is kept by reference and must outlive the
// parser; parse() consumes it and works once.
class Parser {
  public:
    Parser(const QString& pattern, bool ignoreCase)
            : m_pattern(pattern),
              m_ignoreCase(ignoreCase) {
        countGroups();
    }

    std::unique_ptr<Node> parse() {
        std::unique_ptr<Node> node = alternatives();
        // Without a failure, parsing stops early only at a ")" that no group opened, as in "a)".
        if (m_pos < m_pattern.size()) {
            m_failed = true;
        }
        return node;
    }
    bool failed() const {
        return m_failed;
    }
    bool tooDeep() const {
        return m_tooDeep;
    }
    int groups() const {
        return m_groupCount;
    }
    std::vector<CharSet>& sets() {
        return m_sets;
    }

  private:
    // Runs before parsing because a back reference may come ahead of its group: in \2(a)(b) the \2
    // is a reference only since two groups follow. It must count the same brackets that group()
    // numbers, as the capture slots are sized by it. (a)(?:b)[(]\( has one.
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
    // Gives 0 past the end. As a pattern may contain that character itself, loops that must tell
    // the two apart also ask atEnd().
    char16_t peek(int offset = 0) const {
        return m_pos + offset < m_pattern.size() ? m_pattern.at(m_pos + offset).unicode() : 0;
    }

    std::unique_ptr<Node> alternatives() {
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Alternatives;
        node->children.push_back(sequence());
        while (!m_failed && !atEnd() && peek() == '|') {
            ++m_pos;
            node->children.push_back(sequence());
        }
        // A single option is returned bare, so that it costs no split.
        if (node->children.size() == 1) {
            return std::move(node->children.front());
        }
        return node;
    }

    std::unique_ptr<Node> sequence() {
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Sequence;
        // The "|" or ")" is left for the caller to read. An empty option, as in (a|), becomes a
        // sequence without children, which matches the empty text.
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
            // Clamped at each digit, so a long row of digits can overflow neither the qint64 nor
            // the int it ends in: 99999999999 becomes 1073741824.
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
                // When no number follows, readNumber() leaves *pMax alone, so {2,} stays
                // unbounded.
                readNumber(pMax);
            }
            if (peek() == '}' && (*pMax == kInfinite || *pMax >= *pMin)) {
                ++m_pos;
                return true;
            }
        }
        // Back to the "{", which term() then reads as a character, as it does for {3,1} or {x}.
        // *pMin may have been changed by now, but the caller ignores it after false.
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
        // A "?" after the quantifier makes it lazy. It has to be read here, or the next term()
        // would take it for a character.
        if (peek() == '?') {
            ++m_pos;
            node->flag = false;
        }
        node->children.push_back(std::move(atom));
        return node;
    }

    std::unique_ptr<Node> setNode(CharSet set) {
        // finish() comes before the set is stored, since contains() depends on it. Copies of a
        // repeated body share the set, as only its index is compiled.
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
        // A "]" that closes nothing and a "{" that braces() did not accept also end here and stand
        // for themselves.
        default:
            return character(c);
        }
    }

    std::unique_ptr<Node> group() {
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Group;
        // Bounds the recursion of this parser and with it that of compileNode(), boundPaths() and
        // the nested runs for lookaheads, which all follow the tree. On failure the node may have
        // no child.
        if (++m_depth > kMaxRegexNesting) {
            m_failed = true;
            m_tooDeep = true;
            return node;
        }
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
            // Numbered at the opening bracket, before the inside is parsed: in ((a)b) the outer
            // group is 0 and the inner one 1.
            node->value = m_nextGroup++;
        }
        node->children.push_back(alternatives());
        --m_depth;
        // Past the end peek() gives 0, so this also catches a group that is never closed.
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
        // Only peeks until all digits are known to be hexadecimal, so a failure consumes nothing:
        // \x41 is 4 * 16 + 1 = 65, "A", while \x4 becomes "x" followed by "4".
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
            // The letter's code modulo 32, alike for both cases: J is 74 and j is 106, and both
            // give 10, a line feed. Without a letter the result is the backslash, and the step
            // back lets the "c" be read next as a character of its own.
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
        // At most two more digits, and none that would take the value past 0377. \377 gives 255;
        // \400 stops at 4 * 8 + 0 = 32, because 256 is too large, and leaves the last 0 as a
        // character.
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
        // Must come before characterEscape(), which would return the plain letter. Within a class
        // \b is a backspace instead, see classAtom().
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
            // Compared with the groups of the whole pattern, not just those opened so far. With
            // one group, \12 is no reference: it is read again from its first digit as octal, 1 *
            // 8 + 2 = 10, a line feed.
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
        // The ranges are already in *pSet then, and there is no single character that could begin
        // or end a range.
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
            // A dash just before the "]" is a plain character, as in [a-].
            if (peek() == '-' && peek(1) != ']' && m_pos + 1 < m_pattern.size()) {
                const int dash = m_pos;
                ++m_pos;
                char16_t to = 0;
                // A set of its own, so that a class escape after the dash adds nothing yet: it is
                // read again once the position is back at the dash. [a-\d] thus becomes "a", "-"
                // and the digits, and [z-a] becomes its three characters.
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
        // The loop ended without a "]", so the class is never closed.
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
    int m_depth = 0;
    bool m_failed = false;
    bool m_tooDeep = false;
    std::vector<CharSet> m_sets;
};

// Where a search may remember that it failed: the loops' splits and
// progress checks, the places after a repeated character. Failing there
// depends on the position and, of the loops around, only on whether each
// iteration has taken a character yet: remembered only once all have.
struct MemoPoint {
    int pc;
    std::vector<int> registers; // of the loops around it
};

// Writes the instructions in one pass over the tree and fills in forward jumps afterwards. It
// keeps indexes, not references, to the instructions it has yet to complete, because the vector
// moves them as it grows. The places to remember failures at are recorded on the way.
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
    bool hasBackReferences() const {
        return m_backReferences;
    }
    std::vector<MemoPoint>& memoPoints() {
        return m_memoPoints;
    }

  private:
    int here() const {
        return static_cast<int>(m_program.size());
    }
    int add(Instruction instruction) {
        // Once the program is full it returns the last index, so callers may still write jump
        // targets through it without leaving the vector. compile() then returns false and the
        // program is dropped.
        if (here() >= kMaxInstructions) {
            m_tooLarge = true;
            return here() - 1;
        }
        m_program.push_back(instruction);
        return here() - 1;
    }
    void memoAt(int pc) {
        // A repeated character marks the place after it, which may be a loop's split or progress
        // check that marks itself as well. Places are recorded in rising order, so comparing with
        // the last one is enough to avoid a duplicate.
        if (m_tooLarge || (!m_memoPoints.empty() && m_memoPoints.back().pc == pc)) {
            return;
        }
        m_memoPoints.push_back({pc, m_loops});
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
        // a|b|c becomes 0 Split 1,3; 1 a; 2 Jump 7; 3 Split 4,6; 4 b; 5 Jump 7; 6 c, with 7
        // whatever follows. The last option needs neither split nor jump. As a split tries its
        // first target first, the options are tried from left to right.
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
            // Group k owns slots 2k and 2k + 1. The copies made by repeat() write to the same
            // slots, so the last iteration's capture is the one that stays.
            if (node.value >= 0) {
                add({Op::Save, 2 * node.value});
            }
            compileNode(*node.children.front());
            if (node.value >= 0) {
                add({Op::Save, 2 * node.value + 1});
            }
            return;
        // The body stands right behind the instruction and ends in a Match of its own, which
        // returns from the nested run. b leads past that Match to the rest of the pattern.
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
            m_backReferences = true;
            add({Op::BackRef, node.value});
            return;
        }
    }

    // One iteration that may be left out: its split, its register, its
    // body, its progress check; the split and the check to be set.
    void optionalIteration(const Node& body, int* pSplit, int* pProgress) {
        *pSplit = add({Op::Split});
        // Recorded before the loop's own register joins m_loops, since Mark sets that register
        // anew after the split and its old value cannot matter. The progress check does read it,
        // so that one is recorded before the register is taken off again.
        memoAt(*pSplit);
        const int reg = m_registers++;
        m_program[*pSplit].a = here();
        add({Op::Mark, reg});
        m_loops.push_back(reg);
        compileNode(body);
        *pProgress = add({Op::Progress, reg});
        memoAt(*pProgress);
        m_loops.pop_back();
    }

    void repeat(const Node& node) {
        const Node& body = *node.children.front();
        // One instruction for the whole repeat, however large its counts, and no register: each
        // round takes a character, so it cannot stand still. A group around the character, as in
        // (a)*, does not take this way.
        if (body.kind == Node::Kind::Set) {
            Instruction instruction{Op::RepChar, body.value, node.min, node.max};
            instruction.flag = node.flag;
            add(instruction);
            memoAt(here());
            return;
        }
        // The required iterations are plain copies of the body: (ab){3} gives three times Save, a,
        // b, Save. Large counts therefore use up kMaxInstructions quickly.
        for (int i = 0; i < node.min && !m_tooLarge; ++i) {
            compileNode(body);
        }
        // (?:ab)* becomes 0 Split 1,6; 1 Mark; 2 a; 3 b; 4 Progress, to 6 when nothing was taken;
        // 5 Jump 0, with 6 whatever follows.
        if (node.max == kInfinite) {
            int loop = 0;
            int progress = 0;
            optionalIteration(body, &loop, &progress);
            add({Op::Jump, loop});
            m_program[loop].b = here();
            m_program[progress].b = here();
            // Lazy: leaving the loop is tried before another iteration. The swap has to wait until
            // both targets are set.
            if (!node.flag) {
                std::swap(m_program[loop].a, m_program[loop].b);
            }
            return;
        }
        std::vector<int> splits;
        std::vector<int> progresses;
        // (?:ab){1,3} is one required copy and then two optional ones, each with its own split and
        // register. The splits lead to the common end, so leaving out one iteration leaves out
        // those after it too.
        for (int i = node.min; i < node.max && !m_tooLarge; ++i) {
            int split = 0;
            int progress = 0;
            optionalIteration(body, &split, &progress);
            splits.push_back(split);
            progresses.push_back(progress);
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
    std::vector<MemoPoint> m_memoPoints;
    std::vector<int> m_loops; // the registers of the loops compiled now
    int m_registers = 0;
    bool m_tooLarge = false;
    bool m_backReferences = false;
};

// How many ways a backtracking search may take through the node from one
// place in a text of n characters, bounded by coefficient * (n + 1) ^
// degree; false where no polynomial bounds it (repeated groups, back
// references, lookaheads).
struct PathBound {
    double coefficient = 1;
    int degree = 0;
};

bool boundPaths(const Node& node, PathBound* pBound) {
    *pBound = PathBound();
    switch (node.kind) {
    case Node::Kind::Empty:
    case Node::Kind::Set:
    case Node::Kind::Start:
    case Node::Kind::End:
    case Node::Kind::Boundary:
        return true;
    case Node::Kind::BackRef:
    case Node::Kind::Look:
        return false;
    case Node::Kind::Group:
        return boundPaths(*node.children.front(), pBound);
    case Node::Kind::Sequence:
    case Node::Kind::Alternatives:
        // In a sequence each way through one child combines with each way through the next, so
        // coefficients multiply and degrees add: a*b* has degree 2. Options only add up. The
        // coefficient starts at 1, which is right for the product and is taken off again after the
        // sum: a|b|c gives 1 + 3 - 1 = 3.
        for (const auto& pChild : node.children) {
            PathBound child;
            if (!boundPaths(*pChild, &child)) {
                return false;
            }
            if (node.kind == Node::Kind::Sequence) {
                pBound->coefficient *= child.coefficient;
                pBound->degree += child.degree;
            } else {
                pBound->coefficient += child.coefficient;
                pBound->degree = std::max(pBound->degree, child.degree);
            }
        }
        if (node.kind == Node::Kind::Alternatives) {
            pBound->coefficient -= 1;
        }
        // Larger bounds are given up here, so they do not grow further on the way up the tree.
        return pBound->coefficient < 1e9 && pBound->degree < 8;
    case Node::Kind::Repeat:
        // Repeating more than a single character can multiply the ways at each round: (?:a|a)* has
        // two for each "a", so their number doubles with each character.
        if (node.children.front()->kind != Node::Kind::Set) {
            return false;
        }
        if (node.max == kInfinite) {
            // An open repeat can stop after 0 to n characters, which is at most n + 1 ways. A
            // bounded one such as a{2,5} has 5 - 2 + 1 = 4, whatever the text.
            pBound->degree = 1;
        } else {
            pBound->coefficient = node.max - node.min + 1.0;
        }
        return true;
    }
    return false;
}

// The longest text on which the engine's own search certainly ends within
// about kEngineSafeSteps steps, whatever the text: every start, every way
// through, each as long as the text and the pattern; -1 when none is.
constexpr double kEngineSafeSteps = 1e6;
// Only the upper end of the binary search: the cost is at least (n + 1) * (n + 1), so the result
// stays below 1000.
constexpr int kMaxEngineSafeLength = 1 << 16;

int engineSafeLength(const Node& root, int instructions, PathBound* pBound) {
    PathBound& bound = *pBound;
    if (!boundPaths(root, &bound)) {
        return -1;
    }
    // Starts times ways times the length of a way. The pattern "a" has two instructions, so n =
    // 998 costs 999 * 1000 = 999000 and still passes, while 999 costs 1000 * 1001 and does not.
    // For a*, with degree 1, the limit is 98.
    const auto cost = [&](double n) {
        return (n + 1) * bound.coefficient * std::pow(n + 1, bound.degree) * (n + instructions);
    };
    if (cost(0) > kEngineSafeSteps) {
        return -1;
    }
    int low = 0;
    int high = kMaxEngineSafeLength;
    while (low < high) {
        // Rounded up: with low 5 and high 6 a middle of 5 would set low to 5 again without end.
        // Halving works because the cost only grows with n.
        const int middle = low + (high - low + 1) / 2;
        if (cost(middle) <= kEngineSafeSteps) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

} // namespace

struct CompiledRegex {
    std::vector<Instruction> program;
    std::vector<CharSet> sets;
    std::vector<MemoPoint> memoPoints;
    std::vector<int> memoIndex; // by pc; -1 where none
    int groups = 0;
    int registers = 0;
    bool ignoreCase = false;
    bool multiline = false;
    bool memo = false; // none with back references: they depend on captures
    int engineSafeLength = -1;
    RegexEngineSteps engineSteps; // where engineSafeLength is one
};

namespace {

// Serves one search over one text. The step count and the remembered failures carry over from one
// attempt() to the next; captures, registers and frames start afresh. Regex, text and look are not
// copied, so they must outlive the machine, and the text must not change meanwhile.
class Machine {
  public:
    Machine(const CompiledRegex& regex,
            const QString& text,
            qint64 maxSteps,
            const RegexLook& look)
            : m_regex(regex),
              m_program(regex.program),
              m_sets(regex.sets),
              m_text(reinterpret_cast<const char16_t*>(text.utf16())),
              m_size(text.size()),
              m_ignoreCase(regex.ignoreCase),
              m_multiline(regex.multiline),
              m_maxSteps(maxSteps),
              m_look(look),
              m_registerBase(2 * regex.groups),
              m_slots(2 * regex.groups + regex.registers, -1) {
    }

    // Whether the program matches at pos; the end of the match in *pEnd.
    bool attempt(int pos, int* pEnd) {
        // -1 marks a capture not taken and lies before each position, so a register not yet set
        // counts as passed in memoBit().
        std::fill(m_slots.begin(), m_slots.end(), -1);
        m_frames.clear();
        return run(0, pos, pEnd);
    }
    // Past the steps, or stopped by the look.
    bool pastLimit() const {
        return m_steps > m_maxSteps || m_stopped;
    }
    bool stopped() const {
        return m_stopped;
    }
    qint64 steps() const {
        return m_steps;
    }
    // Of group i (from 0) after a match: start and end, -1 when it took
    // part in none.
    int slot(int i) const {
        return m_slots[i];
    }

  private:
    enum class Kind { Branch, Restore, Greedy, Lazy, Memo };
    // Branch: go on at pc from position a. Restore: slot pc had the value a. Greedy: a is the
    // lowest end allowed, b the present one. Lazy: a is the present end, b the count so far. Memo:
    // a is the bit to set once all above it has failed.
    struct Frame {
        Kind kind;
        int pc;
        int a;
        int b;
    };

    bool step() {
        if (++m_steps > m_maxSteps) {
            return false;
        }
        // The mask picks out multiples only if kRegexStepsPerLook is a power of two. Once the look
        // has returned false, m_stopped stays set and each further step fails.
        if ((m_steps & (kRegexStepsPerLook - 1)) == 0 && m_look && !m_look(m_steps)) {
            m_stopped = true;
        }
        return !m_stopped;
    }
    bool push(Frame frame) {
        if (m_frames.size() >= kMaxFrames) {
            // Makes pastLimit() true, so a full stack is reported as PastLimit. Callers that
            // ignore the result rely on run() checking that after the instruction.
            m_steps = m_maxSteps + 1;
            return false;
        }
        m_frames.push_back(frame);
        return true;
    }
    void set(int slot, int value) {
        // The old value goes on the stack before the slot changes, so backtracking past this point
        // brings it back.
        if (push({Kind::Restore, slot, m_slots[slot], 0})) {
            m_slots[slot] = value;
        }
    }
    bool inSet(int set, int pos) const {
        // At the end of the text no set matches, not even a negated one.
        return pos < m_size && m_sets[set].contains(m_text[pos]);
    }
    bool sameText(int from, int to, int pos) const {
        // Checked first, so that the loop reads nothing past the end of the text.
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

    // The bit of the failures remembered at (pc, pos); -1 where none is.
    qint64 memoBit(int pc, int pos) {
        if (m_memo.empty()) {
            if (!m_regex.memo || m_steps < kMemoAfterSteps) {
                return -1;
            }
            // One bit for each memo point and position, the end of the text included: 3 points and
            // 1000 characters take 3 * 1001 = 3003 bits, or 47 words. The table is made on first
            // use, so short searches do without it.
            const qint64 bits = static_cast<qint64>(m_regex.memoPoints.size()) * (m_size + 1);
            if (bits > kMaxMemoBits) {
                return -1;
            }
            m_memo.assign(static_cast<size_t>((bits + 63) / 64), 0);
        }
        const int index = m_regex.memoIndex[pc];
        if (index < 0) {
            return -1;
        }
        // Once a register lies before pos, its progress check goes the same way whatever the exact
        // value, so one failure stands for all such visits. At pos itself the check might still
        // end the loop, and the outcome would depend on the register.
        for (const int reg : m_regex.memoPoints[index].registers) {
            if (m_slots[m_registerBase + reg] >= pos) {
                return -1;
            }
        }
        return static_cast<qint64>(index) * (m_size + 1) + pos;
    }
    bool failedBefore(qint64 bit) const {
        return (m_memo[static_cast<size_t>(bit >> 6)] >> (bit & 63)) & 1;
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
            // A popped frame costs a step as well, so long runs of restores also count towards the
            // limit.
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
            case Kind::Memo: {
                // Everything from there failed.
                m_memo[static_cast<size_t>(frame.a >> 6)] |= quint64{1} << (frame.a & 63);
                break;
            }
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
                // Extends the match by one character only while the upper count allows it and the
                // next character fits; otherwise the frame is used up.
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
        // Frames below belong to the caller. A nested run for a lookahead must not backtrack into
        // them, so it fails when it is back at this size.
        const size_t base = m_frames.size();
        while (true) {
            if (!step()) {
                return false;
            }
            if (m_regex.memo && m_steps >= kMemoAfterSteps) {
                // Failures found from an earlier start position count too, since what follows from
                // a place does not depend on where the attempt began.
                const qint64 bit = memoBit(pc, pos);
                if (bit >= 0 && failedBefore(bit)) {
                    if (!backtrack(base, &pc, &pos)) {
                        return false;
                    }
                    continue;
                }
                if (bit >= 0) {
                    // Goes on the stack before the frames of the instruction itself, so it is
                    // popped only when all tried from here has failed.
                    push({Kind::Memo, pc, static_cast<int>(bit), 0});
                }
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
                // Capped by what is left of the text. If that is less than the minimum, count
                // stays below b and the instruction fails.
                const int max = instruction.c == kInfinite ? m_size - pos
                                                           : std::min(instruction.c, m_size - pos);
                const int wanted = instruction.flag ? max : instruction.b;
                while (count < wanted && inSet(instruction.a, pos + count)) {
                    ++count;
                    // Each character taken is a step, so a long run is not counted as one
                    // instruction.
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
            // Without this check (a*)* could go round at the same position until the steps ran
            // out.
            case Op::Progress:
                // As the engine does it: an iteration that matched nothing
                // counts, and is the last.
                pc = m_slots[m_registerBase + instruction.a] == pos ? instruction.b : pc + 1;
                break;
            case Op::Start:
                // The test for 0 comes first, so the character before pos is read only when there
                // is one. End guards its read in the same way.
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
                // A group that has not matched yet, or is still open as in (a\1), matches the
                // empty text here.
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
                // Must come before the result is used: a body cut off by the limit returns false,
                // which a negated lookahead would take for success.
                if (pastLimit()) {
                    return false;
                }
                // Never entered again; what a negated one captured is undone.
                unwind(lookBase, !instruction.flag);
                // pos stays as it was, because a lookahead consumes nothing; the end of its match
                // is not used.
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
            // A failed instruction may have moved pc and pos already. That does no harm, as
            // backtrack() sets both when it succeeds.
            if (!ok && !backtrack(base, &pc, &pos)) {
                return false;
            }
        }
    }

    const CompiledRegex& m_regex;
    const std::vector<Instruction>& m_program;
    const std::vector<CharSet>& m_sets;
    const char16_t* const m_text;
    const int m_size;
    const bool m_ignoreCase;
    const bool m_multiline;
    const qint64 m_maxSteps;
    const RegexLook& m_look;
    qint64 m_steps = 0;
    bool m_stopped = false;
    const int m_registerBase;
    std::vector<int> m_slots; // captures, then the loops' registers
    std::vector<Frame> m_frames;
    std::vector<quint64> m_memo; // by memo point, then position
};

} // namespace

std::shared_ptr<const CompiledRegex> compileRegex(const QString& pattern,
        bool ignoreCase,
        bool multiline,
        RegexError* pError) {
    Parser parser(pattern, ignoreCase);
    const std::unique_ptr<Node> pRoot = parser.parse();
    *pError = RegexError::None;
    // Asked before failed(), because nesting too deep sets both flags and would otherwise be
    // reported as Unreadable.
    if (parser.tooDeep()) {
        *pError = RegexError::TooDeep;
        return nullptr;
    }
    if (parser.failed()) {
        *pError = RegexError::Unreadable;
        return nullptr;
    }
    auto pRegex = std::make_shared<CompiledRegex>();
    Compiler compiler(&pRegex->program);
    if (!compiler.compile(*pRoot)) {
        *pError = RegexError::TooLarge;
        return nullptr;
    }
    pRegex->sets = std::move(parser.sets());
    pRegex->groups = parser.groups();
    pRegex->registers = compiler.registers();
    pRegex->ignoreCase = ignoreCase;
    pRegex->multiline = multiline;
    pRegex->memo = !compiler.hasBackReferences();
    PathBound bound;
    const int instructions = static_cast<int>(pRegex->program.size());
    // Worked out from the tree, which must still exist here, but with the length of the finished
    // program.
    pRegex->engineSafeLength = engineSafeLength(*pRoot, instructions, &bound);
    if (pRegex->engineSafeLength >= 0) {
        pRegex->engineSteps = {bound.coefficient, bound.degree, instructions};
    }
    pRegex->memoPoints = std::move(compiler.memoPoints());
    pRegex->memoIndex.assign(pRegex->program.size(), -1);
    for (size_t i = 0; i < pRegex->memoPoints.size(); ++i) {
        // The reverse table, so that memoBit() finds the memo point of an instruction without a
        // search.
        pRegex->memoIndex[static_cast<size_t>(pRegex->memoPoints[i].pc)] = static_cast<int>(i);
    }
    return pRegex;
}

int regexGroups(const CompiledRegex& regex) {
    return regex.groups;
}

int regexEngineSafeLength(const CompiledRegex& regex) {
    return regex.engineSafeLength;
}

// Set only when regexEngineSafeLength() is not -1; otherwise it keeps its default values.
RegexEngineSteps regexEngineSteps(const CompiledRegex& regex) {
    return regex.engineSteps;
}

RegexSearch searchRegex(const CompiledRegex& regex,
        const QString& text,
        int start,
        qint64 maxSteps,
        const RegexLook& look) {
    RegexSearch search;
    Machine machine(regex, text, maxSteps, look);
    // The end of the text is a start too, as an empty match is possible there. A negative start
    // counts as 0, and one past the end makes no attempt. maxSteps covers all starts together, not
    // each one.
    for (int pos = std::max(0, start); pos <= text.size(); ++pos) {
        int end = 0;
        const bool matched = machine.attempt(pos, &end);
        // Asked before the result, as false from attempt() may also mean that it was cut off.
        if (machine.pastLimit()) {
            search.result = machine.stopped() ? RegexSearch::Result::Stopped
                                              : RegexSearch::Result::PastLimit;
            break;
        }
        if (!matched) {
            continue;
        }
        search.result = RegexSearch::Result::Match;
        // Pairs of start and end, the whole match first and then the groups. a(b)? on "xac" gives
        // 1, 2, -1, -1.
        search.captures.resize(static_cast<size_t>(2 * (regex.groups + 1)));
        search.captures[0] = pos;
        search.captures[1] = end;
        for (int i = 0; i < 2 * regex.groups; i += 2) {
            const int from = machine.slot(i);
            const int to = machine.slot(i + 1);
            const bool took = from >= 0 && to >= from;
            search.captures[static_cast<size_t>(i + 2)] = took ? from : -1;
            search.captures[static_cast<size_t>(i + 3)] = took ? to : -1;
        }
        break;
    }
    search.steps = machine.steps();
    return search;
}

// Looks only at brackets, so it also gives a depth for a pattern that cannot be parsed. Each
// unescaped "(" outside a class counts, those of (?: and lookaheads included, as in
// Parser::group(), and a ")" too many is ignored. (a(b)c)(d) gives 2.
int regexNesting(const QString& pattern) {
    int depth = 0;
    int deepest = 0;
    bool inClass = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == '\\') {
            ++i;
        } else if (inClass) {
            inClass = c != ']';
        } else if (c == '[') {
            inClass = true;
        } else if (c == '(') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ')' && depth > 0) {
            --depth;
        }
    }
    return deepest;
}
