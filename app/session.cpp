#include "session.h"

SessionState &session()
{
    static SessionState state;
    return state;
}
