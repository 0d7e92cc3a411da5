# The two entry points: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build package deps clean

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# The Debian package, in $(BUILD)/.
package: build
	cmake --build $(BUILD) --target package

run: build
	bash scripts/run-app.sh $(BUILD)

test:
	JOBS=$(JOBS) bash scripts/make-test.sh $(BUILD)

clean:
	rm -rf $(BUILD)
