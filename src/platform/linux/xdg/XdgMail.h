#pragma once

// Mail on Linux: xdg-email hands a new message to the desktop's e-mail
// program. Without one, xdg-email gives the mailto: link to whatever takes
// it, a web browser as often as not, where the attachment is lost; so the
// desktop's handler of mailto: links (as xdg-mime names it) must be a mail
// program first: not a web browser and not this program. $MAILER, which
// xdg-email takes before the desktop's handler, counts as one.

#include "platform/Mail.h"
#include "platform/Scheduler.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace quarn {

class XdgMail : public Mail {
public:
    // Some e-mail programs keep xdg-email waiting until they quit, so a
    // helper still running after this long counts as having handed over.
    // The handler's lookup gets as long.
    static constexpr std::chrono::milliseconds handOverTime{5000};

    explicit XdgMail(Scheduler& scheduler);

    void compose(const Message& message, std::function<void(bool)> done) override;

private:
    struct Pending;
    void send(
        const std::string& program, const std::vector<std::string>& arguments, const std::shared_ptr<Pending>& pending);

    Scheduler& m_scheduler;
    // The lookups under way; they end with this object.
    QObject m_lookups;
};

} // namespace quarn
