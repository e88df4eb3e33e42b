# The plan-usage client against a local HTTPS server, and the credential lookup.
list(APPEND claude_test_sources
  ClaudePlanUsageClientTests.cpp
  ClaudePlanUsageCredentialsTests.cpp)
list(APPEND claude_test_deps
  ruvo_platform OpenSSL::SSL OpenSSL::Crypto)
