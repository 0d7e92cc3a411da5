#include "postgres_tool.h"

namespace {
// A value of a libpq connection string, quoted.
QString conninfoValue(QString value)
{
    value.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}
} // namespace

PostgresToolConnection postgresToolConnection(const ConnectionSettings &s)
{
    PostgresToolConnection out{QStringLiteral("port=%1").arg(s.port), s.password};
    const auto add = [&out](const char *key, const QString &value) {
        if (!value.isEmpty())
            out.conninfo += u' ' + QLatin1String(key) + u'=' + conninfoValue(value);
    };
    add("host", s.host);
    add("dbname", s.database);
    add("user", s.user);
    // Written as the Qt driver takes them: "key=value" separated by ";" or blanks.
    for (const QString &option : QString(s.options).replace(u';', u' ').split(u' ', Qt::SkipEmptyParts)) {
        if (option.startsWith(QStringLiteral("password="), Qt::CaseInsensitive))
            out.password = option.section(u'=', 1);
        else
            out.conninfo += u' ' + option;
    }
    return out;
}
