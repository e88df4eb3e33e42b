module github.com/ana/api

go 1.22

require example.com/x v1.0.0
