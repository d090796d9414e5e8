#include "python/script_integer_caster.h"

#include "util/error.h"
#include "util/warnings.h"

namespace pelarn::py {

toolkit_check_scope*& toolkit_check_scope::innermost() noexcept
{
    static thread_local toolkit_check_scope* scope = nullptr;
    return scope;
}

void toolkit_check_scope::report(const std::string& report)
{
    toolkit_check_scope* scope = innermost();
    if (scope && !scope->failure_.empty()) {
        ++scope->later_failures_;
        return;
    }
    warn(report);
    if (scope) scope->failure_ = report;
}

void toolkit_check_scope::end_with_failure()
{
    if (later_failures_ > 0)
        warn("toolkit checks failed " + std::to_string(later_failures_) + " more times in the same call");
    if (std::uncaught_exceptions() != exceptions_) return;
    PELARN_THROW(std::runtime_error, failure_);
}

} // namespace pelarn::py
