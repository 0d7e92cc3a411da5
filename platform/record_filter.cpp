#include "record_filter.h"

#include "db_error.h"
#include "row_codec.h"

#include <QDateTime>
#include <QRegularExpression>

struct RecordFilter::Node
{
    enum class Kind { And, Or, Not, Compare, Like, IsNull } kind;
    std::unique_ptr<Node> left, right;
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
    explicit Lexer(const QString &t) : m_text(t) { advance(); }
    const Token &peek() const { return m_token; }
    Token take()
    {
        Token t = m_token;
        advance();
        return t;
    }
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

    static std::unique_ptr<Node> join(Node::Kind kind, std::unique_ptr<Node> l, std::unique_ptr<Node> r)
    {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->left = std::move(l);
        n->right = std::move(r);
        return n;
    }

    std::unique_ptr<Node> orExpr()
    {
        auto node = andExpr();
        while (m_lex.takeWord("or"))
            node = join(Node::Kind::Or, std::move(node), andExpr());
        return node;
    }

    std::unique_ptr<Node> andExpr()
    {
        auto node = unary();
        while (m_lex.takeWord("and"))
            node = join(Node::Kind::And, std::move(node), unary());
        return node;
    }

    std::unique_ptr<Node> unary()
    {
        if (m_lex.takeWord("not"))
            return join(Node::Kind::Not, unary(), nullptr);
        if (m_lex.peek().kind == Token::Open) {
            m_lex.take();
            auto node = orExpr();
            if (m_lex.take().kind != Token::Close)
                fail();
            return node;
        }
        return comparison();
    }

    std::unique_ptr<Node> comparison()
    {
        const Token name = m_lex.take();
        if (name.kind != Token::Name)
            fail();
        auto n = std::make_unique<Node>();
        n->field = m_resolve(name.text);
        if (n->field < 0)
            throw DbError(QStringLiteral("Field '%1' not found.").arg(name.text), DbError::Kind::Usage);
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
        if (n->negate || m_lex.peek().kind != Token::Op)
            fail();
        n->kind = Node::Kind::Compare;
        n->op = m_lex.take().text;
        if (n->op == u"!=")
            n->op = QStringLiteral("<>");
        static const QStringList ops = {"=", "<>", "<", ">", "<=", ">="};
        if (!ops.contains(n->op))
            fail();
        n->literal = literal();
        return n;
    }

    QVariant literal()
    {
        const Token t = m_lex.take();
        if (t.kind == Token::String)
            return t.text;
        if (t.kind == Token::Number)
            return t.text.toDouble();
        if (t.kind == Token::Name && t.text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
            return QVariant();
        fail();
    }

    static QRegularExpression likePattern(const QString &like)
    {
        QString rx;
        for (const QChar c : like) {
            if (c == u'%' || c == u'*')
                rx += QStringLiteral(".*");
            else if (c == u'_')
                rx += u'.';
            else
                rx += QRegularExpression::escape(QString(c));
        }
        return QRegularExpression(QRegularExpression::anchoredPattern(rx),
                                  QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    }

    Lexer m_lex;
    QString m_text;
    const RecordFilter::Resolver &m_resolve;
};

int compareValues(const QVariant &a, const QVariant &b)
{
    const bool numeric = RowCodec::isNumeric(a);
    if (numeric) {
        bool ok = false;
        const double y = b.toDouble(&ok);
        if (ok) {
            const double x = a.toDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    }
    if (a.typeId() == QMetaType::QDateTime) {
        QDateTime other = b.toDateTime();
        if (!other.isValid())
            other = QDateTime(QDate::fromString(b.toString(), Qt::ISODate), QTime(0, 0));
        const QDateTime x = a.toDateTime();
        return x < other ? -1 : (x > other ? 1 : 0);
    }
    return a.toString().compare(b.toString());
}

bool evaluate(const Node &n, const RecordFilter::ValueAt &valueAt)
{
    switch (n.kind) {
    case Node::Kind::And: return evaluate(*n.left, valueAt) && evaluate(*n.right, valueAt);
    case Node::Kind::Or: return evaluate(*n.left, valueAt) || evaluate(*n.right, valueAt);
    case Node::Kind::Not: return !evaluate(*n.left, valueAt);
    case Node::Kind::IsNull: return valueAt(n.field).isNull() != n.negate;
    case Node::Kind::Like: {
        const QVariant v = valueAt(n.field);
        if (v.isNull())
            return false;
        return n.pattern.match(v.toString()).hasMatch() != n.negate;
    }
    case Node::Kind::Compare: {
        const QVariant v = valueAt(n.field);
        if (v.isNull() || n.literal.isNull())
            return false;
        const int c = compareValues(v, n.literal);
        if (n.op == u"=") return c == 0;
        if (n.op == u"<>") return c != 0;
        if (n.op == u"<") return c < 0;
        if (n.op == u">") return c > 0;
        if (n.op == u"<=") return c <= 0;
        return c >= 0;
    }
    }
    return false;
}

} // namespace

std::unique_ptr<RecordFilter> RecordFilter::parse(const QString &text, const Resolver &resolve)
{
    std::unique_ptr<RecordFilter> f(new RecordFilter);
    if (!text.trimmed().isEmpty())
        f->m_root = Parser(text, resolve).parseAll();
    return f;
}

RecordFilter::~RecordFilter() = default;

bool RecordFilter::matches(const ValueAt &valueAt) const { return !m_root || evaluate(*m_root, valueAt); }
