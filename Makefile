# Two commands from a fresh Debian 12 machine: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: all deps build run test sanitize bench fuzz clean

all: build

deps:
	./scripts/install-deps

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

run: build
	./build/src/Kestrin/kestrin $(ARGS)

test: build
	ctest --preset default -j $(JOBS)

sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

bench: build
	cmake --build --preset default --target bench

# make fuzz TARGET=payload SECONDS=600
SECONDS ?= 60
fuzz:
	./scripts/install-deps --fuzz
	./scripts/fuzz $(TARGET) $(SECONDS)

clean:
	rm -rf build build-sanitize build-fuzz
