# Sessions, transcripts, the token ledger and the session scanner.
list(APPEND claude_test_sources
  ClaudeRecognitionTests.cpp
  ClaudeSessionLogTests.cpp
  ClaudeSessionScannerProcessTests.cpp
  ClaudeSessionScannerTests.cpp
  ClaudeSessionTests.cpp
  ClaudeTokenLedgerTests.cpp
  ClaudeTranscriptFilesTests.cpp)
