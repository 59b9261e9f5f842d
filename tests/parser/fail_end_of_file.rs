fn declared_only()
