#pragma once

#include <QString>

class QWidget;

namespace zarn {

class ThreadContext;

// Offers a payee or payor name typed in a receipt, money received or money
// spent as a new payee/payor contact when no contact has that name; with
// "Create & Edit" the contact form opens on it once it was inserted. Answers
// true when a contact was added.
bool AddPayeePayor(ThreadContext& ctx, const QString& Name, QWidget* parent = nullptr);

} // namespace zarn
