#include "dataset.h"

#include <algorithm>

// ---- taking part in a transaction --------------------------------------------
// A row posted inside a transaction that is rolled back must not stay on screen as
// stored: the data set undoes its own writes, and one that read its rows inside the
// transaction (they may show what the transaction wrote) reads them again.

void DataSet::takePart()
{
    m_db->enlist(this, [this](bool committed) { transactionEnded(committed); });
}

// Rows that are closed have nothing to show after the transaction.
void DataSet::leaveTransaction()
{
    if (m_readInTransaction || !m_undo.empty())
        m_db->delist(this);
    m_readInTransaction = false;
    m_undo.clear();
}

void DataSet::rememberWrite(UndoStep step)
{
    if (!m_db->inTransaction())
        return;
    takePart();
    m_undo.push_back(std::move(step));
}

void DataSet::transactionEnded(bool committed)
{
    const std::vector<UndoStep> steps = std::exchange(m_undo, {});
    const bool readInside = std::exchange(m_readInTransaction, false);
    if (committed || !isActive())
        return;
    // A pending edit is kept: it is the clerk's to save again or cancel.
    if (readInside && !isEditing())
        readAgain();
    else
        undoWrites(steps);
}

void DataSet::undoWrites(const std::vector<UndoStep> &steps)
{
    if (steps.empty())
        return;
    const qsizetype current = currentStoreRow();
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        const size_t row = size_t(step->storeRow);
        switch (step->kind) {
        case UndoStep::Kind::Inserted:
            m_deleted[row] = true;
            std::erase(m_view, step->storeRow);
            break;
        case UndoStep::Kind::Updated: m_rows.set(qsizetype(row), step->before); break;
        case UndoStep::Kind::Deleted:
            m_deleted[row] = false;
            m_view.insert(m_view.begin() + qMin(step->position, rowCount()), step->storeRow);
            break;
        }
    }
    // An edit of a row that was never stored has nothing left to write to.
    if (m_state == State::Edit && m_deleted[size_t(current)]) {
        m_buffer.clear();
        m_changed.clear();
        setState(State::Browse);
    }
    const auto at = std::find(m_view.begin(), m_view.end(), current);
    m_pos = at != m_view.end() ? at - m_view.begin() : qMin(qMax<qsizetype>(m_pos, 0), rowCount() - 1);
    m_bof = m_eof = m_view.empty();
    notify([this] { emit reset(); });
    scrolled();
}

void DataSet::readAgain()
{
    const qsizetype position = m_pos;
    close();
    open();
    if (position > 0)
        setPosition(position);
}
