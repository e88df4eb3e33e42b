# The plan-usage client with its credential lookup.
list(APPEND claude_sources
  ClaudePlanUsageClient.cpp)
list(APPEND claude_deps
  ruvo_platform ruvo_base CURL::libcurl nlohmann_json::nlohmann_json)
