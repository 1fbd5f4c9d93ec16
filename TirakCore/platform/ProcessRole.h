#pragma once

namespace tirak {

// Which program this process is; stands where behaviour differs between the
// desktop application and the widget host.
enum class ProcessRole { other, application, widgetHost };

ProcessRole processRole();
void setProcessRole(ProcessRole role);

} // namespace tirak
