/*
 * Parses a filter text once into a tree of Nodes and evaluates that tree for each row through a
 * caller-supplied ValueAt. The Lexer keeps one token of lookahead. The recursive-descent Parser
 * reads "or" over "and", "and" over "not" and parentheses, and those over single comparisons. It
 * resolves each field name to an index as it goes, so an unknown field fails at parse time rather
 * than per row. "like" patterns are compiled to anchored regular expressions while parsing, and
 * every read error surfaces as a DbError of kind Usage.
 */
#include "record_filter.h"

#include "db_error.h"
#include "row_codec.h"

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>

// "and" and "or" chains are flat lists, so only parentheses and "not" make the tree
// deeper, and the parser limits those.
struct RecordFilter::Node
{
    // The members used depend on kind. And and Or hold two or more operands and Not exactly one.
    // Leaf kinds use field: Compare adds op and literal, Like adds pattern, and IsNull and Like
    // read negate.
    enum class Kind { And, Or, Not, Compare, Like, IsNull } kind;
    std::vector<std::unique_ptr<Node>> operands;
    int field = -1;
    QString op;
    QVariant literal;
    QRegularExpression pattern;
    bool negate = false;
};

namespace {

struct Token
{
    enum Kind { End, Name, String, Number, Op, Open, Close } kind = End;
    QString text;
};

class Lexer
{
public:
    // The first token is read here, so peek() is valid right after construction, and a lexing
    // error can already throw from the constructor.
    explicit Lexer(const QString &t) : m_text(t) { advance(); }
    const Token &peek() const { return m_token; }
    Token take()
    {
        Token t = m_token;
        advance();
        return t;
    }
    // Keywords are ordinary Name tokens matched case-insensitively, so "AND", "And" and "and" all
    // work.
    bool takeWord(const char *word)
    {
        if (m_token.kind == Token::Name && m_token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
            advance();
            return true;
        }
        return false;
    }

private:
    [[noreturn]] void fail() const
    {
        throw DbError(QStringLiteral("Cannot read the filter \"%1\".").arg(m_text), DbError::Kind::Usage);
    }

    void advance()
    {
        const qsizetype n = m_text.size();
        while (m_at < n && m_text[m_at].isSpace())
            ++m_at;
        m_token = Token();
        if (m_at >= n)
            return;
        const QChar c = m_text[m_at];
        if (c == u'\'') {
            readString();
        } else if (c == u'[') {
            // A bracketed name may hold spaces or operator characters; it ends at the first "]"
            // and cannot contain one.
            const qsizetype close = m_text.indexOf(u']', m_at);
            if (close < 0)
                fail();
            m_token = {Token::Name, m_text.mid(m_at + 1, close - m_at - 1)};
            m_at = close + 1;
        } else if (c == u'(' || c == u')') {
            m_token = {c == u'(' ? Token::Open : Token::Close, c};
            ++m_at;
        } else if (QStringLiteral("<>=!").contains(c)) {
            qsizetype end = m_at + 1;
            while (end < n && QStringLiteral("<>=").contains(m_text[end]))
                ++end;
            m_token = {Token::Op, m_text.mid(m_at, end - m_at)};
            m_at = end;
        } else if (c.isDigit() || ((c == u'-' || c == u'.') && m_at + 1 < n && m_text[m_at + 1].isDigit())) {
            qsizetype end = m_at + 1;
            while (end < n && (m_text[end].isDigit() || m_text[end] == u'.'))
                ++end;
            m_token = {Token::Number, m_text.mid(m_at, end - m_at)};
            m_at = end;
        } else if (c.isLetter() || c == u'_') {
            qsizetype end = m_at + 1;
            // Dots are allowed after the first character, so a qualified name such as t.Amount
            // stays one token.
            while (end < n && (m_text[end].isLetterOrNumber() || m_text[end] == u'_' || m_text[end] == u'.'))
                ++end;
            m_token = {Token::Name, m_text.mid(m_at, end - m_at)};
            m_at = end;
        } else {
            fail();
        }
    }

    void readString()
    {
        QString value;
        qsizetype i = m_at + 1;
        const qsizetype n = m_text.size();
        for (;; ++i) {
            if (i >= n)
                fail();
            if (m_text[i] == u'\'') {
                // Two quotes inside a string stand for one, so 'it''s' reads as it's. A string
                // with no closing quote fails.
                if (i + 1 < n && m_text[i + 1] == u'\'') {
                    value += u'\'';
                    ++i;
                    continue;
                }
                break;
            }
            value += m_text[i];
        }
        m_token = {Token::String, value};
        m_at = i + 1;
    }

    QString m_text;
    qsizetype m_at = 0;
    Token m_token;
};

using Node = RecordFilter::Node;

class Parser
{
public:
    Parser(const QString &text, const RecordFilter::Resolver &resolve) : m_lex(text), m_text(text), m_resolve(resolve) {}

    std::unique_ptr<Node> parseAll()
    {
        auto node = orExpr();
        if (m_lex.peek().kind != Token::End)
            fail();
        return node;
    }

private:
    [[noreturn]] void fail() const
    {
        throw DbError(QStringLiteral("Cannot read the filter \"%1\".").arg(m_text), DbError::Kind::Usage);
    }

    // Operands joined by one word: a single operand stands alone.
    std::unique_ptr<Node> chain(Node::Kind kind, const char *word, std::unique_ptr<Node> (Parser::*operand)())
    {
        auto first = (this->*operand)();
        // With no joining word the operand is returned as it is, so "a=1" yields a bare Compare
        // node. "a=1 and b=2 and c=3" yields one And node with three operands rather than nested
        // pairs.
        if (m_lex.peek().kind != Token::Name || m_lex.peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) != 0)
            return first;
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->operands.push_back(std::move(first));
        while (m_lex.takeWord(word))
            n->operands.push_back((this->*operand)());
        return n;
    }

    // Or is parsed over And, so "a=1 or b=2 and c=3" means a=1 or (b=2 and c=3).
    std::unique_ptr<Node> orExpr() { return chain(Node::Kind::Or, "or", &Parser::andExpr); }
    std::unique_ptr<Node> andExpr() { return chain(Node::Kind::And, "and", &Parser::unary); }

    std::unique_ptr<Node> unary()
    {
        // "not" applies only to the next unary, so "not a=1 and b=2" is (not a=1) and b=2.
        const bool negated = m_lex.takeWord("not");
        const bool grouped = !negated && m_lex.peek().kind == Token::Open;
        if (!negated && !grouped)
            return comparison();
        // Each "not" or "(" counts one level while its operand is read, which bounds the
        // recursion; the 101st nested level throws.
        if (++m_depth > MaxDepth)
            throw DbError(QStringLiteral("The filter \"%1\" nests parentheses or \"not\" more than %2 levels deep.")
                              .arg(m_text.left(80))
                              .arg(MaxDepth),
                          DbError::Kind::Usage);
        std::unique_ptr<Node> node;
        if (negated) {
            node = std::make_unique<Node>();
            node->kind = Node::Kind::Not;
            node->operands.push_back(unary());
        } else {
            // Consumes "(", then requires the matching ")" after a full or-expression.
            m_lex.take();
            node = orExpr();
            if (m_lex.take().kind != Token::Close)
                fail();
        }
        --m_depth;
        return node;
    }

    std::unique_ptr<Node> comparison()
    {
        const Token name = m_lex.take();
        if (name.kind != Token::Name)
            fail();
        auto n = std::make_unique<Node>();
        // Resolving here means evaluation only indexes by number and never looks names up.
        n->field = m_resolve(name.text);
        if (n->field < 0)
            throw DbError(QStringLiteral("Field '%1' not found.").arg(name.text), DbError::Kind::Usage);
        // "is" must be followed by an optional "not" and then "null", so "a is 3" fails.
        if (m_lex.takeWord("is")) {
            n->kind = Node::Kind::IsNull;
            n->negate = m_lex.takeWord("not");
            if (!m_lex.takeWord("null"))
                fail();
            return n;
        }
        n->negate = m_lex.takeWord("not");
        if (m_lex.takeWord("like")) {
            n->kind = Node::Kind::Like;
            n->pattern = likePattern(literal().toString());
            return n;
        }
        // "not" may precede only "like", so "a not = 1" fails. "!=" is accepted and stored as
        // "<>".
        if (n->negate || m_lex.peek().kind != Token::Op)
            fail();
        n->kind = Node::Kind::Compare;
        n->op = m_lex.take().text;
        if (n->op == u"!=")
            n->op = QStringLiteral("<>");
        static const QStringList ops = {"=", "<>", "<", ">", "<=", ">="};
        if (!ops.contains(n->op))
            fail();
        // A literal null is accepted here, but such a comparison is never true at evaluation; "is
        // null" tests for missing values.
        n->literal = literal();
        return n;
    }

    QVariant literal()
    {
        const Token t = m_lex.take();
        if (t.kind == Token::String)
            return t.text;
        // Numeric literals are always doubles, so comparisons with integer fields take the numeric
        // branch of compareValues.
        if (t.kind == Token::Number)
            return t.text.toDouble();
        if (t.kind == Token::Name && t.text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
            return QVariant();
        fail();
    }

    // One character of the pattern, a surrogate pair being one.
    static QStringView characterAt(const QString &text, qsizetype at)
    {
        const bool pair = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        return QStringView(text).mid(at, pair ? 2 : 1);
    }

    // Walks characters, not UTF-16 units: a character outside the Basic Multilingual
    // Plane is one character, for "_" and for escaping alike.
    static QRegularExpression likePattern(const QString &like)
    {
        QString rx;
        for (qsizetype at = 0; at < like.size();) {
            QStringView c = characterAt(like, at);
            at += c.size();
            // A backslash makes the next character literal. A trailing backslash falls through to
            // the last branch and matches a backslash itself.
            if (c == QStringView(u"\\") && at < like.size()) {
                c = characterAt(like, at);
                at += c.size();
                rx += QRegularExpression::escape(c);
            } else if (c == u"%" || c == u"*") {
                rx += QStringLiteral(".*");
            } else if (c == u"_") {
                rx += u'.';
            } else {
                rx += QRegularExpression::escape(c);
            }
        }
        // The pattern is anchored at both ends and case-insensitive, with "." also matching line
        // breaks. 'a_c' becomes a.c, which matches "abc" and "ABC" but not "abcd".
        return QRegularExpression(QRegularExpression::anchoredPattern(rx),
                                  QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    }

    static constexpr int MaxDepth = 100;
    Lexer m_lex;
    QString m_text;
    const RecordFilter::Resolver &m_resolve;
    int m_depth = 0;
};

int compareValues(const QVariant &a, const QVariant &b)
{
    // The comparison is numeric only when the field value is numeric and the literal converts.
    // Field 9 against '10' compares 9 < 10. Field text "9" against 10 falls to text comparison,
    // where "9" sorts after "10".
    const bool numeric = RowCodec::isNumeric(a);
    if (numeric) {
        bool ok = false;
        const double y = b.toDouble(&ok);
        if (ok) {
            const double x = a.toDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    }
    // If the literal does not convert to a date-time, its text is read as an ISO date at midnight.
    if (a.typeId() == QMetaType::QDateTime) {
        QDateTime other = b.toDateTime();
        if (!other.isValid())
            other = QDateTime(QDate::fromString(b.toString(), Qt::ISODate), QTime(0, 0));
        const QDateTime x = a.toDateTime();
        return x < other ? -1 : (x > other ? 1 : 0);
    }
    // QString::compare defaults to case-sensitive code-unit order, unlike "like", which ignores
    // case.
    return a.toString().compare(b.toString());
}

bool evaluate(const Node &n, const RecordFilter::ValueAt &valueAt)
{
    const auto holds = [&valueAt](const std::unique_ptr<Node> &operand) { return evaluate(*operand, valueAt); };
    switch (n.kind) {
    // Both short-circuit, so later operands are not evaluated once the result is known.
    case Node::Kind::And: return std::all_of(n.operands.begin(), n.operands.end(), holds);
    case Node::Kind::Or: return std::any_of(n.operands.begin(), n.operands.end(), holds);
    case Node::Kind::Not: return !holds(n.operands.front());
    case Node::Kind::IsNull: return valueAt(n.field).isNull() != n.negate;
    case Node::Kind::Like: {
        const QVariant v = valueAt(n.field);
        // A null field matches neither "like" nor "not like".
        if (v.isNull())
            return false;
        return n.pattern.match(v.toString()).hasMatch() != n.negate;
    }
    case Node::Kind::Compare: {
        const QVariant v = valueAt(n.field);
        // A null on either side makes every comparison false, "<>" included, so "a <> 'x'" leaves
        // out rows where a is null.
        if (v.isNull() || n.literal.isNull())
            return false;
        const int c = compareValues(v, n.literal);
        if (n.op == u"=") return c == 0;
        if (n.op == u"<>") return c != 0;
        if (n.op == u"<") return c < 0;
        if (n.op == u">") return c > 0;
        if (n.op == u"<=") return c <= 0;
        // Only ">=" remains here, since the parser admits just six operators.
        return c >= 0;
    }
    }
    return false;
}

} // namespace

std::unique_ptr<RecordFilter> RecordFilter::parse(const QString &text, const Resolver &resolve)
{
    // Plain new is used because make_unique cannot reach the private constructor.
    std::unique_ptr<RecordFilter> f(new RecordFilter);
    // An empty or blank text leaves no root, and matches() then accepts every row.
    if (!text.trimmed().isEmpty())
        f->m_root = Parser(text, resolve).parseAll();
    return f;
}

QString RecordFilter::likeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Each of the four pattern characters gets a backslash, and a quote is doubled for the
        // string lexer. Typed 50%_x's becomes 50\%\_x''s: the lexer undoes the quote and
        // likePattern undoes the backslashes.
        if (c == u'\\' || c == u'%' || c == u'_' || c == u'*')
            out += u'\\';
        else if (c == u'\'')
            out += c;
        out += c;
    }
    return out;
}

RecordFilter::~RecordFilter() = default;

bool RecordFilter::matches(const ValueAt &valueAt) const { return !m_root || evaluate(*m_root, valueAt); }
