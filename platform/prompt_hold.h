#pragma once

#include "prompt_service.h"

// No dialog may wait for a person while a transaction holds locks: on SQLite a write
// transaction stops every other workstation. While a hold lasts, PromptService::instance()
// keeps messages (information, warning, error) and shows them once the last hold has
// ended; a question, an input or a file, font or colour dialog is a programming error,
// logged and thrown as DbError (Usage), never shown. Each open transaction holds one.
class PromptHold
{
public:
    PromptHold();
    ~PromptHold();
    PromptHold(const PromptHold &) = delete;
    PromptHold &operator=(const PromptHold &) = delete;

    // The service to talk to while a hold lasts; null when none does.
    static PromptService *collector();
    // Shows, on the installed service, the messages kept while holds lasted.
    static void showKept(PromptService &installed);
};
