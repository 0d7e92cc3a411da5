// The program with scripted prompts: runs the start-up and prints every prompt it showed,
// one "kind|caption|text" line each. Set-up questions are answered with Cancel.
#include "application.h"
#include "scripted_prompts.h"
#include "startup.h"

#include <QTextStream>

int main(int argc, char *argv[])
{
    FreightApplication app(argc, argv);
    ScriptedPrompts *prompts = ScriptedPrompts::install();
    prompts->inputs.enqueue(std::nullopt);
    const int code = runFreight();
    QTextStream out(stdout);
    for (const ScriptedPrompts::Shown &s : prompts->shown)
        out << s.kind << '|' << s.caption << '|' << s.text << '\n';
    return code;
}
