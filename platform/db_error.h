#pragma once

#include <QString>
#include <stdexcept>

// The one error type of the data layer. It carries the server's own message and,
// for a unique violation, the name of the violated constraint as the server names it.
class DbError : public std::runtime_error
{
public:
    // Busy: another connection held a lock longer than this connection waits for one.
    // InvalidValue: a value the field or the database cannot take; the message is for the user.
    // Conflict: the row was changed or deleted by another workstation since it was read.
    // DoneElsewhere: another workstation did the command first (the record's flag is set).
    // TransactionFailed: a statement of the open transaction failed; it can only roll back.
    // Cancelled: the server stopped the statement because the program asked it to.
    enum class Kind {
        Other, UniqueViolation, ForeignKeyViolation, NotNullViolation, Connection, Usage, Busy, InvalidValue,
        Conflict, DoneElsewhere, TransactionFailed, Cancelled
    };

    explicit DbError(const QString &message, Kind kind = Kind::Other, const QString &constraint = {},
                     const QString &nativeCode = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_kind(kind),
          m_constraint(constraint), m_nativeCode(nativeCode)
    {
    }

    // The row changed or went away on the server since it was read: another workstation
    // was quicker. The message is the one a clerk sees.
    static DbError conflict()
    {
        return DbError(QStringLiteral("该记录已被其他用户修改，请刷新后重试"), Kind::Conflict);
    }

    static DbError doneElsewhere()
    {
        return DbError(QStringLiteral("该记录已由其他用户确认，未重复记账。"), Kind::DoneElsewhere);
    }

    QString message() const { return m_message; }
    Kind kind() const { return m_kind; }
    bool isUniqueViolation() const { return m_kind == Kind::UniqueViolation; }
    QString constraintName() const { return m_constraint; }
    QString nativeCode() const { return m_nativeCode; }

private:
    QString m_message;
    Kind m_kind;
    QString m_constraint;
    QString m_nativeCode;
};
